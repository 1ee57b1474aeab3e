#pragma once

namespace sigdots {

// Installs the handlers of SIGINT, SIGILL, SIGFPE, SIGSEGV, SIGTERM, SIGABRT.
void install_fault_handlers();

// A safe point of the main thread: if an interrupt or termination request
// has arrived, ends the program with its report (does not return then).
// The load loop and the key wait call it, so that the end sequence never
// runs inside a signal handler.
void end_if_signalled();

}  // namespace sigdots
