// The real program, run in a fresh working directory without a display: how
// it ends, what it writes to standard error and its exit code.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "child_process.hpp"
#include "long_group_file.hpp"
#include "signal_reports.hpp"
#include "temporary_directory.hpp"

namespace sigdots {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test_support::child_process;
using test_support::every_fault_signal;
using test_support::safe_point_signals;
using test_support::signal_case;
using test_support::temporary_directory;

// Far beyond any normal end, so that a hang fails the test and nothing more.
constexpr milliseconds hang_limit{10000};

// `settings` ("NAME=value") join an environment without a display.
test_support::child_command sigdots_command(const fs::path& working_directory,
                                            std::vector<std::string> arguments = {},
                                            const std::vector<std::string>& settings = {}) {
  // The caller's own environment is kept except for these three names. A desktop session would
  // otherwise lend the program its display, and the run would not stop where the window opens.
  auto environment =
      test_support::environment_without({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  // Added after the removal, so a case can put back a name just taken out: "SDL_VIDEODRIVER=" then
  // stands there once, set but empty.
  environment.insert(environment.end(), settings.begin(), settings.end());
  return {SIGDOTS_BINARY, std::move(arguments), environment, working_directory};
}

// Binary mode keeps the bytes exactly as given on every platform. The stream is a temporary,
// flushed and closed at the end of the statement, so the file is complete before a child starts.
void write_file(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Does nothing, but the row still needs a function: the test calls `prepare` without checking for
// null.
void no_sample_file(const fs::path&) {}
// The name exists but holds no readable text, and the expected report is the same as for a missing
// file.
void directory_as_sample_file(const fs::path& directory) {
  fs::create_directory(directory / "sigdots.txt");
}
// Nothing ever opens the writing end. A plain blocking open for reading would wait for a writer,
// so a program that tried one would run into `hang_limit` instead of reporting error 1.
void fifo_as_sample_file(const fs::path& directory) {
  ::mkfifo((directory / "sigdots.txt").c_str(), 0600);
}
void typical_sample_file(const fs::path& directory) {
  write_file(directory / "sigdots.txt", "0,0,0,0\n1,0,0,100\n2,0,0,-100\n3,0,0,0\n");
}

struct ending_case {
  const char* name;
  void (*prepare)(const fs::path& directory);
  std::vector<std::string> arguments;
  // Equals the runtime error number named in `report`: 2 for file not found, 1 for an illegal
  // function call.
  int exit_code;
  std::string_view report;
  std::vector<std::string> settings;
};

// The blank lines around the text belong to the report, since the tests compare the whole of
// standard error. The line number tells how far the run came: 8 is the opening of the file, 14 its
// close, 16 the window.
constexpr std::string_view file_not_found_at_line_8 =
    "\nAborting due to runtime error 2 (file not found) at line 8 of sigdots()\n\n";
constexpr std::string_view close_fails_at_line_14 =
    "\nAborting due to runtime error 1 (illegal function call) at line 14 of sigdots()\n\n";
constexpr std::string_view window_fails_at_line_16 =
    "\nAborting due to runtime error 1 (illegal function call) at line 16 of sigdots()\n\n";

const ending_case ending_cases[] = {
    {"missing_file", no_sample_file, {}, 2, file_not_found_at_line_8, {}},
    {"arguments_ignored",
     no_sample_file,
     {"sigdots.txt", "--help"},
     2,
     file_not_found_at_line_8,
     {}},
    {"directory_named_like_the_file",
     directory_as_sample_file,
     {},
     2,
     file_not_found_at_line_8,
     {}},
    {"fifo_named_like_the_file",
     fifo_as_sample_file,
     {},
     1,
     "\nAborting due to runtime error 1 (illegal function call) at line 8 of sigdots()\n\n",
     {}},
    {"no_display", typical_sample_file, {}, 1, window_fails_at_line_16, {}},
    // Not SDL's offscreen driver, whose window nobody would see.
    {"no_display_and_an_empty_video_driver",
     typical_sample_file,
     {},
     1,
     window_fails_at_line_16,
     {"SDL_VIDEODRIVER="}},
};

// Names the case in the test list, where the bytes would be noise.
void PrintTo(const ending_case& c, std::ostream* out) { *out << c.name; }

class process_ending : public ::testing::TestWithParam<ending_case> {};

// The exact comparison also catches text from the display's libraries: a single complaint of
// theirs beside the report fails the no-display cases.
TEST_P(process_ending, writes_exactly_the_report_and_exits_with_its_number) {
  const ending_case& c = GetParam();
  const temporary_directory directory;
  ASSERT_FALSE(directory.path().empty());
  // Has to come before the start, as the program looks for sigdots.txt in its working directory as
  // soon as it runs.
  c.prepare(directory.path());

  child_process child;
  // A fatal check, because everything below needs a child that was started; likewise `end()` is
  // read only once the wait has succeeded.
  ASSERT_TRUE(child.start(sigdots_command(directory.path(), c.arguments, c.settings)))
      << child.start_failure();
  ASSERT_TRUE(child.wait_for_end(hang_limit)) << "still running";

  // Tells a normal exit from death by a signal; the exit code means something only for the former.
  EXPECT_TRUE(child.end().exited) << "signal " << child.end().signal_number;
  EXPECT_EQ(child.end().exit_code, c.exit_code);
  EXPECT_EQ(child.standard_error(), c.report);
  EXPECT_EQ(child.standard_output(), "");
}

// The empty prefix leaves the suite's plain name in the test list. Each row's name becomes part of
// a test name, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, process_ending, ::testing::ValuesIn(ending_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// What cannot be brought about from outside, brought about by a library
// preloaded into the program: the close of the sample file fails; a fault
// arrives as the process exits, after the report is out.
struct preloaded_case {
  const char* name;
  const char* library;
  int exit_code;
  std::string_view report;
};

void PrintTo(const preloaded_case& c, std::ostream* out) { *out << c.name; }

// In the second row the abort signal is raised inside `_Exit`, when the window's report is already
// written. The expected text is that one report and the code is still 1, so a second report or a
// death by SIGABRT fails the test.
const preloaded_case preloaded_cases[] = {
    {"sample_file_close_fails", SAMPLE_CLOSE_FAILURE_LIBRARY, 1, close_fails_at_line_14},
    {"fault_after_the_report", FAULT_AT_EXIT_LIBRARY, 1, window_fails_at_line_16},
};

class process_preloaded : public ::testing::TestWithParam<preloaded_case> {};

TEST_P(process_preloaded, writes_exactly_the_report_and_exits_with_its_number) {
  const preloaded_case& c = GetParam();
  const temporary_directory directory;
  ASSERT_FALSE(directory.path().empty());
  typical_sample_file(directory.path());
  test_support::child_command command = sigdots_command(directory.path());
  // Inherited values of these two go first, so that they cannot compete with the entries that
  // `preloading()` supplies below.
  std::erase_if(command.environment, [](const std::string& entry) {
    return entry.starts_with("LD_PRELOAD=") || entry.starts_with("ASAN_OPTIONS=");
  });
  for (std::string& entry : test_support::preloading(c.library)) {
    command.environment.push_back(std::move(entry));
  }

  child_process child;
  ASSERT_TRUE(child.start(command)) << child.start_failure();
  ASSERT_TRUE(child.wait_for_end(hang_limit)) << "still running";

  EXPECT_TRUE(child.end().exited) << "signal " << child.end().signal_number;
  EXPECT_EQ(child.end().exit_code, c.exit_code);
  EXPECT_EQ(child.standard_error(), c.report);
}

INSTANTIATE_TEST_SUITE_P(, process_preloaded, ::testing::ValuesIn(preloaded_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever the file holds, loading ends without a fault and in time; with no
// display the run then stops where the window would open.
struct sample_text_case {
  const char* name;
  // A function rather than a string, so that a text of a mebibyte is built only when its test
  // runs, not for every start of the test program.
  std::string (*text)();
};

void PrintTo(const sample_text_case& c, std::ostream* out) { *out << c.name; }

constexpr std::size_t mebibyte = 1024 * 1024;

std::string random_bytes() {
  // The fixed seed makes a failure repeatable: the standard defines this generator's sequence, so
  // each run gets the same bytes.
  std::mt19937 generator(20240601);
  std::string bytes(mebibyte, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

const sample_text_case unusual_sample_files[] = {
    {"empty", [] { return std::string(); }},
    {"random_bytes", random_bytes},
    {"only_text_end_bytes", [] { return std::string(4096, '\x1a'); }},
    {"only_nul_bytes", [] { return std::string(mebibyte, '\0'); }},
    {"line_of_100000_characters", [] { return std::string(100000, '7') + "\n"; }},
    {"million_commas", [] { return std::string(1000000, ','); }},
    {"indices_out_of_range",
     [] {
       // -0.51 and 10000.51 lie just outside what rounds into the table's 0 to 10000, where -0.5
       // and 10000.5 still fit. 2147483648 is one more than a signed 32-bit integer holds, and
       // 1e30 is beyond 64 bits too, so a conversion to an integer before the range check would go
       // wrong.
       return std::string(
           "-1,0,0,1\n10001,0,0,2\n-0.51,0,0,3\n10000.51,0,0,4\n1e30,0,0,5\n-1e30,0,0,6\n"
           "2147483648,0,0,7\n&H7FFFFFFFFFFFFFFF,0,0,8\n&HFFFFFFFFFFFFFFFF,0,0,9\n");
     }},
    {"numbers_not_finite",
     [] {
       // The first five groups put the odd number in the index, the last five in the stored value
       // behind a valid index. 1e39 is an ordinary decimal, but past the largest float, about
       // 3.4e38.
       return std::string(
           "nan.,0,0,1\ninf.,0,0,1\n-inf.,0,0,1\n1e39,0,0,1\n0x1p200.,0,0,1\n"
           "5,0,0,nan.\n6,0,0,inf.\n7,0,0,-inf.\n8,0,0,1e39\n9,nan.,inf.,-1e39\n");
     }},
};

class loading_any_file : public ::testing::TestWithParam<sample_text_case> {};

TEST_P(loading_any_file, completes_and_without_a_display_ends_at_line_16) {
  const temporary_directory directory;
  ASSERT_FALSE(directory.path().empty());
  write_file(directory.path() / "sigdots.txt", GetParam().text());

  child_process child;
  ASSERT_TRUE(child.start(sigdots_command(directory.path()))) << child.start_failure();
  ASSERT_TRUE(child.wait_for_end(hang_limit)) << "still running";

  EXPECT_TRUE(child.end().exited) << "signal " << child.end().signal_number;
  EXPECT_EQ(child.end().exit_code, 1);
  EXPECT_EQ(child.standard_error(), window_fails_at_line_16);
  EXPECT_EQ(child.standard_output(), "");
}

INSTANTIATE_TEST_SUITE_P(, loading_any_file, ::testing::ValuesIn(unusual_sample_files),
                         [](const auto& info) { return std::string(info.param.name); });

// Past 4 GiB a size or a count of 32 bits wraps. The file is sparse, so it
// costs no disk space, but every one of its bytes is read: about a minute.
constexpr std::uintmax_t beyond_4_gib_bytes = (std::uintmax_t{4} << 30) + 4096;
// About ten times the expected minute, which leaves room for a slow disk.
constexpr milliseconds beyond_4_gib_limit{600000};

TEST(loading_beyond_4_gib, completes_and_without_a_display_ends_at_line_16) {
  const temporary_directory directory;
  ASSERT_FALSE(directory.path().empty());
  const fs::path sample_file = directory.path() / "sigdots.txt";
  write_file(sample_file, "0,0,0,5\n");
  // Grows the file from 8 bytes to 4294971296, and the added part reads as zero bytes. Cut to 32
  // bits that size would be 4096.
  if (::truncate(sample_file.c_str(), static_cast<off_t>(beyond_4_gib_bytes)) != 0) {
    GTEST_SKIP() << "the file system refuses a sparse file of " << beyond_4_gib_bytes
                 << " bytes: " << std::strerror(errno);
  }

  child_process child;
  ASSERT_TRUE(child.start(sigdots_command(directory.path()))) << child.start_failure();
  ASSERT_TRUE(child.wait_for_end(beyond_4_gib_limit)) << "still running";

  EXPECT_TRUE(child.end().exited) << "signal " << child.end().signal_number;
  EXPECT_EQ(child.end().exit_code, 1);
  EXPECT_EQ(child.standard_error(), window_fails_at_line_16);
}

// Root reads any file, so as root the program runs as the user nobody.
TEST(unreadable_sample_file, is_not_found_at_line_8) {
  const temporary_directory directory;
  ASSERT_FALSE(directory.path().empty());
  const fs::path sample_file = directory.path() / "sigdots.txt";
  write_file(sample_file, "0,0,0,5\n");
  // Comes after the writing, which needs the permission that this takes away.
  fs::permissions(sample_file, fs::perms::none);

  test_support::child_command command = sigdots_command(directory.path());
  if (::geteuid() == 0) {
    const passwd* const nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "running as root, and there is no user nobody";
    command.identity = test_support::user_identity{nobody->pw_uid, nobody->pw_gid};
    // Lets nobody pass through the directory to the file without listing it, so that the file's
    // own permissions are what stops the read. The owner keeps full access for the removal
    // afterwards.
    fs::permissions(directory.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  } else if (::access(sample_file.c_str(), R_OK) == 0) {
    // A user can hold privileges that override the file's mode; the program would then read the
    // file as well, and the case could not arise.
    GTEST_SKIP() << "this user reads the file even without read permission";
  }

  child_process child;
  if (!child.start(command)) {
    GTEST_SKIP() << "nobody cannot run the program from here: " << child.start_failure();
  }
  ASSERT_TRUE(child.wait_for_end(hang_limit)) << "still running";

  EXPECT_TRUE(child.end().exited) << "signal " << child.end().signal_number;
  EXPECT_EQ(child.end().exit_code, 2);
  EXPECT_EQ(child.standard_error(), file_not_found_at_line_8);
  EXPECT_EQ(child.standard_output(), "");
}

// Big enough that loading takes more than a second, so the signal arrives
// while it runs.
constexpr std::size_t large_file_size_bytes = 200 * 1024 * 1024;
// Shorter than the load itself, so an end within this time comes from the signal and not from the
// load running out.
constexpr milliseconds end_after_signal_limit{1000};
constexpr milliseconds poll_interval{5};

void write_large_sample_file(const fs::path& path) {
  const std::string line = "5000,1.5,-2,7.25\n";
  // Filled with whole lines of 17 bytes until it reaches 1 MiB: 61681 lines, 1048577 bytes. No
  // group is split between blocks, and 200 blocks are written to reach the 200 MiB.
  std::string block;
  while (block.size() < 1024 * 1024) block += line;
  std::ofstream out(path, std::ios::binary);
  for (std::size_t written = 0; written < large_file_size_bytes; written += block.size()) {
    out << block;
  }
}

// Returns void because the fatal checks leave the function by a plain return. Both callers have
// nothing after the call that such a failure would have to stop.
void expect_prompt_end_at_signal_during_load(void (*write_sample_file)(const fs::path&),
                                             const signal_case& c) {
  const temporary_directory directory;
  ASSERT_FALSE(directory.path().empty());
  const fs::path sample_file = directory.path() / "sigdots.txt";
  write_sample_file(sample_file);

  child_process child;
  ASSERT_TRUE(child.start(sigdots_command(directory.path()))) << child.start_failure();
  // The file is opened after start-up has installed the handlers.
  const auto give_up = std::chrono::steady_clock::now() + hang_limit;
  // The wait doubles as the pause between two looks at the child and notices one that ended too
  // early. A signal sent before the handlers are in place would meet the default action and kill
  // the child without a report.
  while (!child.has_file_open(sample_file) && std::chrono::steady_clock::now() < give_up) {
    ASSERT_FALSE(child.wait_for_end(poll_interval))
        << "ended before the signal: " << child.standard_error();
  }
  ASSERT_TRUE(child.send_signal(c.signal_number));
  ASSERT_TRUE(child.wait_for_end(end_after_signal_limit)) << "no end within 1 s of the signal";

  EXPECT_TRUE(child.end().exited) << "signal " << child.end().signal_number;
  EXPECT_EQ(child.end().exit_code, c.exit_code);
  EXPECT_EQ(child.standard_error(), c.report);
}

class process_signal : public ::testing::TestWithParam<signal_case> {};

// The file is made of short groups, so a request that waits for a safe point soon meets the next
// one.
TEST_P(process_signal, during_the_load_ends_promptly_with_its_report) {
  expect_prompt_end_at_signal_during_load(write_large_sample_file, GetParam());
}

INSTANTIATE_TEST_SUITE_P(, process_signal, ::testing::ValuesIn(every_fault_signal),
                         [](const auto& info) { return std::string(info.param.name); });

// A thread of the running child other than its main thread: one that reads
// a piece of the sample file, while the child has no window.
std::optional<pid_t> reading_thread(pid_t child) {
  std::error_code error;
  for (const auto& task :
       fs::directory_iterator(fs::path("/proc") / std::to_string(child) / "task", error)) {
    const pid_t thread = std::stoi(task.path().filename().string());
    if (thread != child) return thread;
  }
  return std::nullopt;
}

// With more than one processor a large file is read on several threads:
// a fault on one of them is reported as on the main thread, once, and an
// interrupt or a termination request meanwhile ends the program once the
// threads have stopped, with its one report.
class process_signal_while_threads_read : public ::testing::TestWithParam<signal_case> {};

TEST_P(process_signal_while_threads_read, ends_promptly_with_its_report) {
  cpu_set_t processors;
  CPU_ZERO(&processors);
  if (sched_getaffinity(0, sizeof processors, &processors) != 0 || CPU_COUNT(&processors) < 2) {
    GTEST_SKIP() << "one processor: the file is read in one pass";
  }
  const signal_case& c = GetParam();
  const temporary_directory directory;
  ASSERT_FALSE(directory.path().empty());
  write_large_sample_file(directory.path() / "sigdots.txt");

  child_process child;
  ASSERT_TRUE(child.start(sigdots_command(directory.path()))) << child.start_failure();
  const auto give_up = std::chrono::steady_clock::now() + hang_limit;
  bool sent = false;
  while (!sent && std::chrono::steady_clock::now() < give_up) {
    if (const std::optional<pid_t> thread = reading_thread(child.pid())) {
      // A request goes to the process, as kill sends it; a fault arises on
      // the thread itself. A thread that has just ended takes none.
      sent = test_support::waits_for_safe_point(c)
                 ? child.send_signal(c.signal_number)
                 : ::syscall(SYS_tgkill, child.pid(), *thread, c.signal_number) == 0;
    }
    if (!sent) {
      ASSERT_FALSE(child.wait_for_end(milliseconds{1}))
          << "ended before the threads read: " << child.standard_error();
    }
  }
  ASSERT_TRUE(sent) << "no reading thread";
  ASSERT_TRUE(child.wait_for_end(end_after_signal_limit)) << "no end within 1 s of the signal";

  EXPECT_TRUE(child.end().exited) << "signal " << child.end().signal_number;
  EXPECT_EQ(child.end().exit_code, c.exit_code);
  EXPECT_EQ(child.standard_error(), c.report);
}

INSTANTIATE_TEST_SUITE_P(, process_signal_while_threads_read,
                         ::testing::ValuesIn(every_fault_signal),
                         [](const auto& info) { return std::string(info.param.name); });

// An interrupt or a termination request waits for a safe point, and the
// next group may be a long way off.
class process_request : public ::testing::TestWithParam<signal_case> {};

// Takes only the signals that wait for a safe point, as only those could be held up until a long
// group ends. The report must come within the same second as in the file of short groups.
TEST_P(process_request, inside_one_long_group_ends_promptly_with_its_report) {
  expect_prompt_end_at_signal_during_load(test_support::write_long_group_file, GetParam());
}

INSTANTIATE_TEST_SUITE_P(, process_request, ::testing::ValuesIn(safe_point_signals()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sigdots
