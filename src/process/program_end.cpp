#include "process/program_end.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "process/end_steps.hpp"
#include "process/fault_signals.hpp"
#include "process/standard_error.hpp"

namespace sigdots {
namespace {

// Set on the main thread before the end sequence begins; from then on the
// fault handler reads them too, on any thread.
failure_report pending_report;
bool report_pending = false;
int end_code = 0;
std::atomic<bool> end_begun{false};

// The report that ends the run is written once, by whichever comes first:
// the end sequence's last step, or the fault handler. The one that takes
// the turn writes it and ends the process; whoever comes later writes
// nothing more.
enum class report_turn { open, being_written, written };
std::atomic<report_turn> report_state{report_turn::open};
// The exit code that goes with the report, once it is written.
std::atomic<int> code_after_report{0};
static_assert(std::atomic<report_turn>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

bool take_report_turn() {
  report_turn expected = report_turn::open;
  return report_state.compare_exchange_strong(expected, report_turn::being_written);
}

void finish_report_turn(int code) {
  code_after_report = code;
  report_state = report_turn::written;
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
  end_code = code;
  end_begun = true;
  run_end_steps();
  std::fflush(nullptr);
  // Not std::exit: the end steps are the program's whole teardown, and static
  // destructors or atexit handlers running after them could touch what they
  // closed.
  std::_Exit(code);
}

void report_failure(int line, std::string_view module) {
  // A request that arrived while the failed step ran came first: its
  // report is the one the run ends with.
  end_if_signalled();
  const error_number n = current_error_number();
  set_pending_report(compose_failure_report(n, line, module, std::nullopt));
  end_program(n);
}

void write_pending_report() {
  hold_off_broken_pipe_signal();
  // While the report is written, a fault handler on this thread could
  // neither wait for the write to finish nor tell how much of it is out.
  // Held off, a fault waits until the report is written; on another thread
  // its handler waits for the end. The turn taken on another thread means
  // that thread writes its report and ends the process itself.
  hold_off_faults_on_this_thread();
  if (!take_report_turn()) wait_for_the_end();
  if (report_pending) write_all(report_descriptor(), pending_report.text());
  finish_report_turn(end_code);
  let_faults_in_on_this_thread();
}

void end_from_fault_handler(const failure_report& fault_report, int fault_code) {
  if (!take_report_turn()) {
    if (report_state == report_turn::written) std::_Exit(code_after_report);
    wait_for_the_end();
  }
  // A failure or a request whose end is under way keeps its report and its
  // exit code; in the normal end, the fault is the news.
  const bool end_keeps_its_report = end_begun && report_pending;
  const int code = end_keeps_its_report ? end_code : fault_code;
  write_all(report_descriptor(),
            end_keeps_its_report ? pending_report.text() : fault_report.text());
  std::_Exit(code);
}

void set_pending_report(const failure_report& report) {
  if (report_pending) return;
  pending_report = report;
  report_pending = true;
}

void reset_pending_report() {
  report_pending = false;
  report_state = report_turn::open;
}

bool end_sequence_begun() { return end_begun; }

}  // namespace sigdots
