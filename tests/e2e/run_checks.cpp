/*
 * Checks how a child process runs and ends, giving gtest results whose failure text shows its
 * output with odd bytes escaped. The checks for an end wait first, then compare the exit code and
 * both streams as one condition. The check for a sleeping program samples per-thread switch counts
 * from /proc again and again and compares samples far enough apart. Filling the error pipe comes
 * before the check that takes the filler, which needs the exact bytes that the fill returned.
 */
#include "run_checks.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "sigdots_run.hpp"

namespace sigdots::e2e {
namespace {

// Short against quiet_time: a quiet stretch of 4 s is spanned by about 41 counts, and is noticed
// about one interval late at the most.
constexpr auto sleep_count_interval = 100ms;

// Voluntary context switches, by thread number.
using sleeps_by_thread = std::map<pid_t, long long>;

// Nothing once the process cannot be read.
std::optional<sleeps_by_thread> sleeps_of_threads(pid_t pid) {
  sleeps_by_thread sleeps;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    // A thread that ends after it was listed leaves a file that cannot be opened; the loop below
    // then reads nothing and the thread is left out.
    std::ifstream status(task.path() / "status");
    const std::string field = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);) {
      // The match must be at the line's start, since "nonvoluntary_ctxt_switches:" contains the
      // same words.
      if (line.compare(0, field.size(), field) == 0) {
        // The directory's name is the thread's number, and stoll skips the blank before the count.
        sleeps[std::stoi(task.path().filename().string())] = std::stoll(line.substr(field.size()));
      }
    }
  }
  if (error || sleeps.empty()) return std::nullopt;
  return sleeps;
}

// Goes through the later count, so a thread that ended in between is not listed. A thread at 12
// before and 15 after gives "3;".
std::string wake_ups_between(pid_t pid, const sleeps_by_thread& before,
                             const sleeps_by_thread& after) {
  std::ostringstream text;
  for (const auto& [thread, sleeps] : after) {
    const auto earlier = before.find(thread);
    text << (thread == pid ? " main thread " : " thread ") << thread << ": ";
    if (earlier == before.end()) {
      text << "started;";
    } else {
      text << sleeps - earlier->second << ";";
    }
  }
  return text.str();
}

}  // namespace

std::string quoted(const std::string& bytes) {
  std::string text = "\"";
  for (const char byte : bytes) {
    // Where char is signed, a byte above 127 would be negative and index before the start of
    // `digits`.
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '\n') {
      text += "\\n";
    } else if (byte == '"' || byte == '\\') {
      text += std::string("\\") + byte;
    } else if (code < 32 || code > 126) {
      static constexpr char digits[] = "0123456789abcdef";
      // High half first: byte 27 gives digits 1 and 11, written \x1b.
      text += std::string("\\x") + digits[code / 16] + digits[code % 16];
    } else {
      text += byte;
    }
  }
  return text + "\"";
}

std::string output_of(const test_support::child_process& program) {
  return "; standard error " + quoted(program.standard_error()) + ", standard output " +
         quoted(program.standard_output());
}

::testing::AssertionResult still_running_after(test_support::child_process& program,
                                               std::chrono::milliseconds time) {
  if (still_runs(program, time)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the program ended (" << describe(program.end()) << ")" << output_of(program);
}

::testing::AssertionResult ends_with(test_support::child_process& program, int exit_code,
                                     const std::string& error_text,
                                     std::chrono::milliseconds limit) {
  if (!program.wait_for_end(limit)) {
    return ::testing::AssertionFailure()
           << "the program still runs after " << limit.count() << " ms" << output_of(program);
  }
  const test_support::child_end& end = program.end();
  // The exit code is compared only where `exited` is set.
  if (!end.exited || end.exit_code != exit_code || program.standard_error() != error_text ||
      !program.standard_output().empty()) {
    return ::testing::AssertionFailure()
           << "expected exit code " << exit_code << " with standard error " << quoted(error_text)
           << " and no standard output; got " << describe(end) << output_of(program);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult sleeps_without_waking(test_support::child_process& program,
                                                 std::chrono::milliseconds limit) {
  using clock = std::chrono::steady_clock;
  struct count {
    clock::time_point time;
    sleeps_by_thread sleeps;
  };
  // From the newest count at least quiet_time old to the latest. The counts
  // only go up, so two equal ones mean that no thread woke between them.
  std::deque<count> counts;
  const auto deadline = clock::now() + limit;
  for (;;) {
    const std::optional<sleeps_by_thread> sleeps = sleeps_of_threads(program.pid());
    if (!sleeps) {
      // Counts that cannot be read may just mean that the program has ended, which is then the
      // failure to report.
      if (!still_runs(program, 0ms)) return still_running_after(program, 0ms);
      return ::testing::AssertionFailure() << "the program's threads cannot be read";
    }
    const clock::time_point now = clock::now();
    counts.push_back({now, *sleeps});
    while (counts.size() > 1 && counts[1].time <= now - quiet_time) counts.pop_front();
    const count& oldest = counts.front();
    // The age is tested too, because during the first 4 s the front is merely the first count.
    // Equal maps need the same thread numbers as well, so a thread that starts or ends breaks the
    // quiet.
    if (oldest.time <= now - quiet_time && oldest.sleeps == *sleeps) {
      return ::testing::AssertionSuccess();
    }
    // Tested after the success above, so the count taken at the deadline still gets its chance to
    // pass.
    if (now >= deadline) {
      const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(now - oldest.time);
      return ::testing::AssertionFailure()
             << "no " << quiet_time.count() << " s without a wake-up in " << limit.count()
             << " ms; wake-ups in the last " << span.count()
             << " ms:" << wake_ups_between(program.pid(), oldest.sleeps, *sleeps);
    }
    if (!still_runs(program, sleep_count_interval)) return still_running_after(program, 0ms);
  }
}

std::string fill_standard_error_pipe(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/fd/2";
  // Opening the /proc entry of a pipe makes a new open file description, so O_NONBLOCK holds for
  // this descriptor alone and the program's own writes still block.
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string written;
  // Large writes first; single bytes then take up the last free room, which a
  // large write refuses whole.
  for (const std::size_t size : {std::size_t{4096}, std::size_t{1}}) {
    const std::string filler(size, '#');
    // Up to PIPE_BUF, 4096 bytes on Linux, a non-blocking pipe write goes in whole or fails, so
    // `written` matches what the pipe took. An empty pipe of 65536 bytes takes 16 large writes.
    while (write(fd, filler.data(), filler.size()) == static_cast<ssize_t>(size)) {
      written += filler;
    }
  }
  // Left open, this write end would keep the pipe's reader from seeing end of file.
  close(fd);
  return written;
}

::testing::AssertionResult ends_with_after_filler(test_support::child_process& program,
                                                  const std::string& filler, int exit_code,
                                                  const std::string& error_text) {
  if (!program.wait_for_end(end_limit)) {
    return ::testing::AssertionFailure()
           << "the program still runs after " << end_limit.count() << " s";
  }
  const std::string& written = program.standard_error();
  // Output that does not begin with the filler is kept whole, so the failure message shows what
  // came instead.
  const std::string after_filler =
      written.compare(0, filler.size(), filler) == 0 ? written.substr(filler.size()) : written;
  const test_support::child_end& end = program.end();
  // Without the size test, a run that wrote just `error_text`, its filler lost, would pass.
  if (written.size() < filler.size() || after_filler != error_text || !end.exited ||
      end.exit_code != exit_code || !program.standard_output().empty()) {
    return ::testing::AssertionFailure()
           << "expected exit code " << exit_code << " with " << quoted(error_text)
           << " after the filler and no standard output; got " << describe(end) << ", "
           << quoted(after_filler) << " after " << filler.size()
           << " bytes of filler, standard output " << quoted(program.standard_output());
  }
  return ::testing::AssertionSuccess();
}

}  // namespace sigdots::e2e
