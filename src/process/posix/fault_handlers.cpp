// Faults on POSIX: sigaction for the six signals, each thread with a stack
// of its own for the handler.

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstddef>

#include "process/fault_signals.hpp"

namespace sigdots {

using namespace fault_signals_detail;

namespace {

// A stack overflow leaves no room on a thread's stack for the handler, so the
// faults are handled on a stack of their own, one per thread. Big enough for
// the report and the largest signal frame of current x86-64 processors.
constexpr std::size_t alternate_stack_size_bytes = 64 * 1024;
alignas(16) thread_local std::array<std::byte, alternate_stack_size_bytes> alternate_stack;

// The calling thread's own; gives the one it had.
stack_t use_alternate_stack() {
  stack_t stack{};
  stack.ss_sp = alternate_stack.data();
  stack.ss_size = alternate_stack.size();
  stack_t previous{};
  sigaltstack(&stack, &previous);
  return previous;
}

sigset_t fault_signal_set() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const fault_signal& entry : fault_signal_table) sigaddset(&signals, entry.signal_number);
  return signals;
}

}  // namespace

alternate_signal_stack::alternate_signal_stack() {
  const stack_t previous = use_alternate_stack();
  previous_base_ = previous.ss_sp;
  previous_size_bytes_ = previous.ss_size;
  previous_flags_ = previous.ss_flags;
}

alternate_signal_stack::~alternate_signal_stack() {
  stack_t previous{};
  previous.ss_sp = previous_base_;
  previous.ss_size = previous_size_bytes_;
  previous.ss_flags = previous_flags_;
  sigaltstack(&previous, nullptr);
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
      action.sa_handler = take_fault;
      action.sa_flags = SA_ONSTACK;
      sigfillset(&action.sa_mask);
    }
    sigaction(entry.signal_number, &action, nullptr);
  }
}

void hold_off_faults_on_this_thread() {
  const sigset_t faults = fault_signal_set();
  pthread_sigmask(SIG_BLOCK, &faults, nullptr);
}

void let_faults_in_on_this_thread() {
  const sigset_t faults = fault_signal_set();
  pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
}

void wait_for_the_end() {
  for (;;) pause();
}

void keep_process_signals_off_this_thread() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

}  // namespace sigdots
