#pragma once

#include <signal.h>

namespace sigdots {

// Installs the handlers of SIGINT, SIGILL, SIGFPE, SIGSEGV, SIGTERM, SIGABRT.
void install_fault_handlers();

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

// A safe point of the main thread: if an interrupt or termination request
// has arrived, ends the program with its report (does not return then).
// The load loop and the key wait call it, so that the end sequence never
// runs inside a signal handler.
void end_if_signalled();

}  // namespace sigdots
