#pragma once

#include <signal.h>

#include <atomic>

#include "process/error_context.hpp"

namespace sigdots {

// Installs the handlers of SIGINT, SIGILL, SIGFPE, SIGSEGV, SIGTERM, SIGABRT.
void install_fault_handlers();

// Those six signals.
sigset_t fault_signal_set();

// For as long as it lives, the calling thread handles faults on a stack of
// its own, so that a stack overflow on it is reported too. The main thread's
// comes with the handlers; every other thread holds one of these from its
// start. The thread's earlier signal stack comes back at the end: a runtime
// that set one up (a sanitizer's) releases it when the thread ends.
class alternate_signal_stack {
 public:
  alternate_signal_stack();
  ~alternate_signal_stack();
  alternate_signal_stack(const alternate_signal_stack&) = delete;
  alternate_signal_stack& operator=(const alternate_signal_stack&) = delete;

 private:
  stack_t previous_{};
};

namespace fault_signals_detail {
// The error number of the first interrupt or termination request, 0 before.
// Written by the handler, read by the main thread: it must be lock-free.
inline std::atomic<error_number> requested_end{no_error};
static_assert(std::atomic<error_number>::is_always_lock_free);

// Ends the program with the report of the request, unless the end sequence
// has already begun.
void end_at_request(error_number n);
}  // namespace fault_signals_detail

// A safe point of the main thread: if an interrupt or termination request
// has arrived, ends the program with its report (does not return then).
// The load loop, the reader's fills, a failure report and the key wait call
// it, so that the end sequence never runs inside a signal handler. Inline,
// as the test that it is for every group of the load loop: a call there
// cost 4 % of the load's time.
inline void end_if_signalled() {
  const error_number n = fault_signals_detail::requested_end.load();
  if (n != no_error) [[unlikely]]
    fault_signals_detail::end_at_request(n);
}

}  // namespace sigdots
