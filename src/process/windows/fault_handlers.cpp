// Faults on Windows. The C runtime's signal() serves SIGABRT, and mingw's
// start-up code turns an access violation, an illegal instruction and an
// arithmetic fault into SIGSEGV, SIGILL and SIGFPE for the handlers that
// signal() installed. The console's control events stand in for SIGINT and
// SIGTERM: Ctrl+C is the interrupt; Ctrl+Break and the console's closing
// are termination requests. A stack overflow reaches no signal handler: a
// vectored exception handler takes it, on the part of the thread's stack
// that SetThreadStackGuarantee keeps back for it.

#include <windows.h>

#include <csignal>

#include "process/fault_signals.hpp"

namespace sigdots {

using namespace fault_signals_detail;

namespace {

// Enough for the report, composed on the stack, and its write.
constexpr ULONG overflow_stack_bytes = 64 * 1024;

// Gives the size that was kept back before.
ULONG keep_stack_for_overflow() {
  ULONG size_bytes = overflow_stack_bytes;
  SetThreadStackGuarantee(&size_bytes);
  return size_bytes;
}

LONG WINAPI end_on_stack_overflow(EXCEPTION_POINTERS* exception) {
  if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW) {
    end_on_fault(SIGSEGV);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// Runs on a thread of its own, which Windows starts for each event.
BOOL WINAPI take_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      record_end_request(SIGINT);
      return TRUE;
    case CTRL_BREAK_EVENT:
      record_end_request(SIGTERM);
      return TRUE;
    case CTRL_CLOSE_EVENT:
      // Windows ends the process once this returns; the main thread ends it
      // first, with the report, at its next safe point.
      record_end_request(SIGTERM);
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

alternate_signal_stack::alternate_signal_stack()
    : previous_size_bytes_(keep_stack_for_overflow()) {}

// A guarantee cannot be made smaller again: it ends with the thread.
alternate_signal_stack::~alternate_signal_stack() = default;

void install_fault_handlers() {
  keep_stack_for_overflow();
  AddVectoredExceptionHandler(1, end_on_stack_overflow);
  for (const fault_signal& entry : fault_signal_table) {
    if (!waits_for_safe_point(entry.signal_number)) std::signal(entry.signal_number, end_on_fault);
  }
  // Only a raise() inside the process gives SIGTERM; from outside it comes
  // as a console event.
  std::signal(SIGTERM, record_end_request);
  SetConsoleCtrlHandler(take_console_event, TRUE);
}

// Signals go to no thread in particular here, and console events come on
// threads of their own.
void keep_interrupts_off_this_thread() {}

}  // namespace sigdots
