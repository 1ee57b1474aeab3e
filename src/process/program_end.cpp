#include "process/program_end.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "process/end_steps.hpp"
#include "process/standard_error.hpp"

namespace sigdots {
namespace {

// Process-wide and unguarded: set and read on the main thread only.
failure_report pending_report;
bool report_pending = false;
bool end_begun = false;

// A reader of standard error that has gone away must not turn the exit code
// into a broken-pipe signal: held off, the signal leaves the write to fail
// with an error instead, and the process ends before it could be taken.
void hold_off_broken_pipe_signal() {
  sigset_t broken_pipe;
  sigemptyset(&broken_pipe);
  sigaddset(&broken_pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &broken_pipe, nullptr);
}

// Straight to the descriptor, so the report is out whole however standard
// error is buffered or connected.
void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void end_program(int code) {
  end_begun = true;
  run_end_steps();
  std::fflush(nullptr);
  // Not std::exit: the end steps are the program's whole teardown, and static
  // destructors or atexit handlers running after them could touch what they
  // closed.
  std::_Exit(code);
}

void report_failure(int line, std::string_view module) {
  const error_number n = current_error_number();
  set_pending_report(compose_failure_report(n, line, module, std::nullopt));
  end_program(n);
}

void write_pending_report() {
  if (!report_pending) return;
  hold_off_broken_pipe_signal();
  write_all(report_descriptor(), pending_report.text());
}

void set_pending_report(const failure_report& report) {
  if (report_pending) return;
  pending_report = report;
  report_pending = true;
}

void reset_pending_report() { report_pending = false; }

bool end_sequence_begun() { return end_begun; }

}  // namespace sigdots
