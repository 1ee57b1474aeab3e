#include "process/fault_signals.hpp"

#include <signal.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

#include "process/failure_report.hpp"
#include "process/program_end.hpp"

// Two kinds of handling, for signal safety. The end sequence closes the plot
// window (joining its thread, taking its lock) and the files: nothing of that
// may run inside a signal handler. An interrupt or a termination request can
// wait, so its handler only records the signal and the main thread ends the
// program at its next safe point. A memory, instruction, arithmetic or abort
// fault cannot go back to the code it stopped, so its handler composes the
// report on its own stack, writes it at once and leaves with _exit, both
// async-signal-safe; unless the end of a failure or a request is under way,
// which then ends as it began, with its one report.

namespace sigdots {

using fault_signals_detail::requested_end;

namespace {

struct fault_signal {
  int signal_number;
  error_number error;
};

constexpr std::array<fault_signal, 6> fault_signal_table = {{
    {SIGINT, 9},
    {SIGILL, 10},
    {SIGFPE, 11},
    {SIGSEGV, 12},
    {SIGTERM, 13},
    {SIGABRT, 14},
}};

// A stack overflow leaves no room on a thread's stack for the handler, so the
// faults are handled on a stack of their own, one per thread. Big enough for
// the report and the largest signal frame of current x86-64 processors.
constexpr std::size_t alternate_stack_size_bytes = 64 * 1024;
alignas(16) thread_local std::array<std::byte, alternate_stack_size_bytes> alternate_stack;

bool waits_for_safe_point(int signal_number) {
  return signal_number == SIGINT || signal_number == SIGTERM;
}

error_number error_of_signal(int signal_number) {
  for (const fault_signal& entry : fault_signal_table) {
    if (entry.signal_number == signal_number) return entry.error;
  }
  return no_error;
}

void record_end_request(int signal_number) {
  error_number none = no_error;
  requested_end.compare_exchange_strong(none, error_of_signal(signal_number));
}

void end_on_fault(int signal_number) {
  const error_number n = error_of_signal(signal_number);
  end_at_fault(compose_failure_report(n, no_line, std::nullopt, std::nullopt), n);
}

// The calling thread's own; gives the one it had.
stack_t use_alternate_stack() {
  stack_t stack{};
  stack.ss_sp = alternate_stack.data();
  stack.ss_size = alternate_stack.size();
  stack_t previous{};
  sigaltstack(&stack, &previous);
  return previous;
}

}  // namespace

alternate_signal_stack::alternate_signal_stack() : previous_(use_alternate_stack()) {}

alternate_signal_stack::~alternate_signal_stack() { sigaltstack(&previous_, nullptr); }

sigset_t fault_signal_set() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const fault_signal& entry : fault_signal_table) sigaddset(&signals, entry.signal_number);
  return signals;
}

void install_fault_handlers() {
  use_alternate_stack();

  for (const fault_signal& entry : fault_signal_table) {
    struct sigaction action {};
    if (waits_for_safe_point(entry.signal_number)) {
      // SA_RESTART: a read or a sleep that the signal interrupts goes on, and
      // the loop around it reaches the safe point.
      action.sa_handler = record_end_request;
      action.sa_flags = SA_RESTART;
      sigemptyset(&action.sa_mask);
    } else {
      // Every other signal is held off meanwhile, so one report is written.
      action.sa_handler = end_on_fault;
      action.sa_flags = SA_ONSTACK;
      sigfillset(&action.sa_mask);
    }
    sigaction(entry.signal_number, &action, nullptr);
  }
}

void fault_signals_detail::end_at_request(error_number n) {
  if (end_sequence_begun()) return;
  set_pending_report(compose_failure_report(n, no_line, std::nullopt, std::nullopt));
  end_program(n);
}

}  // namespace sigdots
