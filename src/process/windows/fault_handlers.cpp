// Faults on Windows. The C runtime's signal() serves SIGABRT, and mingw's
// start-up code turns an access violation, an illegal instruction and an
// arithmetic fault into SIGSEGV, SIGILL and SIGFPE for the handlers that
// signal() installed. The console's control events stand in for SIGINT and
// SIGTERM: Ctrl+C is the interrupt; Ctrl+Break and the console's closing
// are termination requests. A stack overflow reaches no signal handler: a
// vectored exception handler takes it, on the part of the thread's stack
// that SetThreadStackGuarantee keeps back for it, and goes on to the report
// on a stack of its own: wine keeps back less than the guarantee asks.

#include <windows.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstddef>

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

// One for the process: the first overflow ends it, and an overflow on
// another thread meanwhile waits for that end.
alignas(16) std::array<std::byte, overflow_stack_bytes> overflow_stack;
std::atomic_flag overflow_stack_taken;

// Moves to the top of the overflow stack and calls take_fault(SIGSEGV)
// there, with the 32 bytes of room below the return address that the
// Windows calling convention gives every call.
[[noreturn]] void end_on_overflow_stack() {
  std::byte* const top = overflow_stack.data() + overflow_stack.size();
  asm volatile(
      "mov %0, %%rsp\n\t"
      "sub $32, %%rsp\n\t"
      "mov %1, %%ecx\n\t"
      "call *%2"
      :
      : "a"(top), "i"(SIGSEGV), "d"(&take_fault)
      : "rcx", "memory");
  __builtin_unreachable();
}

LONG WINAPI end_on_stack_overflow(EXCEPTION_POINTERS* exception) {
  if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  if (overflow_stack_taken.test_and_set()) Sleep(INFINITE);
  end_on_overflow_stack();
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
      wait_for_the_end();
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
  // From outside the process, SIGINT and SIGTERM come as console events; the
  // handler of those goes in last, so that it is asked before the one that
  // the C runtime's signal(SIGINT) puts in. Only a raise() inside the
  // process gives the signals themselves.
  for (const fault_signal& entry : fault_signal_table) {
    std::signal(entry.signal_number,
                waits_for_safe_point(entry.signal_number) ? record_end_request : take_fault);
  }
  SetConsoleCtrlHandler(take_console_event, TRUE);
}

// Nothing comes from outside to a thread at a time of its own here: a fault
// on this thread is its own doing, and writing the report does none.
void hold_off_faults_on_this_thread() {}
void let_faults_in_on_this_thread() {}

void wait_for_the_end() {
  for (;;) Sleep(INFINITE);
}

// Signals go to no thread in particular here, and console events come on
// threads of their own.
void keep_process_signals_off_this_thread() {}

}  // namespace sigdots
