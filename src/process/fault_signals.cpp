#include "process/fault_signals.hpp"

#include <csignal>
#include <optional>

#include "process/failure_report.hpp"
#include "process/main_thread_wake.hpp"
#include "process/program_end.hpp"

// Two kinds of handling, for signal safety. The end sequence closes the plot
// window (joining its thread, taking its lock) and the files: nothing of that
// may run inside a signal handler. An interrupt or a termination request can
// wait, so its handler only records the signal and wakes the main thread,
// which ends the program at its next safe point. A memory, instruction,
// arithmetic or abort fault cannot go back to the code it stopped, so its
// handler composes the report on its own stack, writes it at once and
// leaves with _Exit, both async-signal-safe; unless the end of a failure or
// a request is under way, which then ends as it began, with its one report.
// How the signals are caught is the platform's part
// (posix/fault_handlers.cpp, windows/fault_handlers.cpp).

namespace sigdots {

using fault_signals_detail::fault_signal;
using fault_signals_detail::fault_signal_table;

namespace {

error_number error_of_signal(int signal_number) {
  for (const fault_signal& entry : fault_signal_table) {
    if (entry.signal_number == signal_number) return entry.error;
  }
  return no_error;
}

}  // namespace

bool fault_signals_detail::waits_for_safe_point(int signal_number) {
  return signal_number == SIGINT || signal_number == SIGTERM;
}

void fault_signals_detail::record_end_request(int signal_number) {
  error_number none = no_error;
  requested_end.compare_exchange_strong(none, error_of_signal(signal_number));
  wake_main_thread();
}

void fault_signals_detail::take_fault(int signal_number) {
  const error_number n = error_of_signal(signal_number);
  end_from_fault_handler(compose_failure_report(n, no_line, std::nullopt, std::nullopt), n);
}

void fault_signals_detail::end_at_request(error_number n) {
  if (end_sequence_begun()) return;
  set_pending_report(compose_failure_report(n, no_line, std::nullopt, std::nullopt));
  end_program(n);
}

}  // namespace sigdots
