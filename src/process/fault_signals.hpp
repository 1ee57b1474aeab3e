#pragma once

// The six signals that the program catches, and how each ends it. A fault
// (SIGILL, SIGFPE, SIGSEGV, SIGABRT) cannot go back to the code it stopped:
// its handler writes the report at once and exits. An interrupt or a
// termination request (SIGINT, SIGTERM) can wait: its handler only notes
// it and wakes the main thread, which ends the program at its next safe
// point, where the end sequence may run (end_if_signalled, below, lists
// them).
// fault_signals.cpp says why there are two kinds; the platforms' files
// (posix/, windows/) how the signals are caught.

#include <array>
#include <atomic>
#include <csignal>
#include <cstddef>

#include "process/error_context.hpp"

namespace sigdots {

// Installs the handlers of SIGINT, SIGILL, SIGFPE, SIGSEGV, SIGTERM, SIGABRT.
void install_fault_handlers();

// While the end sequence writes the report on this thread, a fault on it
// could neither wait for the write to finish nor tell how much of it is
// out: a fault meanwhile waits until it is let in again.
void hold_off_faults_on_this_thread();
void let_faults_in_on_this_thread();

// For a thread that must leave the end of the process to another: sleeps
// until the process ends.
[[noreturn]] void wait_for_the_end();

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
  // The earlier stack, as the platform describes it: where it lies and
  // its size (on Windows, the size kept for the handler; no base).
  void* previous_base_ = nullptr;
  std::size_t previous_size_bytes_ = 0;
  int previous_flags_ = 0;
};

// Every thread but the main one calls this at its start, so that an
// interrupt or a termination request is taken by the main thread. Its
// handler only notes the request, which it could do on any thread; but on
// the presentation thread it would cut short a wait on the display, which
// is not resumed after a handler (ppoll), and the window layer would read
// that as the display's doing. On the main thread the reads resume
// (SA_RESTART), and every wait sleeps until the handler's wake or another
// that ends it (main_thread_wake.hpp) and then comes to a safe point. A
// write to a display that has gone away would raise SIGPIPE and end the
// program without a word; held off, the write fails and the window layer
// sees the loss.
void keep_process_signals_off_this_thread();

namespace fault_signals_detail {
struct fault_signal {
  int signal_number;
  error_number error;
};

// The signals that are caught, each with the error number of its report.
inline constexpr std::array<fault_signal, 6> fault_signal_table = {{
    {SIGINT, 9},
    {SIGILL, 10},
    {SIGFPE, 11},
    {SIGSEGV, 12},
    {SIGTERM, 13},
    {SIGABRT, 14},
}};

// The error number of the first interrupt or termination request, 0 before.
// Written by the handler, read by the main thread: it must be lock-free.
inline std::atomic<error_number> requested_end{no_error};
static_assert(std::atomic<error_number>::is_always_lock_free);

// Ends the program with the report of the request, unless the end sequence
// has already begun.
void end_at_request(error_number n);

// The handlers' two kinds of work, shared by the platforms' ways of
// catching the signals. Async-signal-safe both.
// Notes an interrupt or a termination request for the next safe point, and
// wakes the main thread from its sleep so that it reaches that point at
// once; only the first request counts.
void record_end_request(int signal_number);
// Writes the report of a fault that cannot go back to the code it stopped,
// at once, and ends the process with its error number.
[[noreturn]] void take_fault(int signal_number);
// True for the signals that wait for a safe point: SIGINT and SIGTERM.
bool waits_for_safe_point(int signal_number);
}  // namespace fault_signals_detail

// A safe point of the main thread: if an interrupt or termination request
// has arrived, ends the program with its report (does not return then), so
// that the end sequence never runs inside a signal handler. The one rule for
// placing a safe point: never while the calling thread holds the screen
// lock, since the end sequence's first step waits for the presentation
// thread to end, and that thread takes the lock for every pass. The safe
// points, each with the wait that it bounds:
//   - the load loop, once per group and once after it
//     (app/sample_loader.cpp): a large file; and a single field or run of
//     blanks that goes on for megabytes, since each fill of the reader's
//     buffer stops the text at a pending request (end_requested, below);
//   - the load in pieces, once its threads have ended
//     (app/sample_loader_pieces.cpp): its threads' fills stop the same way;
//   - report_failure, before its report (program_end.cpp): none, but a
//     request that came while the failed step ran ends the run with its own
//     report, as it came first;
//   - the wait for the presentation thread's word while the window is set
//     up (display/plot_window.cpp, start_presentation): a display that
//     stops answering then;
//   - the key wait, after each test of the key-arrived flag
//     (display/plot_window.cpp).
// The two waits sleep between their tests until the main thread is woken
// (main_thread_wake.hpp), which an interrupt or termination request does.
// Inline, as the test that it is for every group of the load loop: a call
// there cost 4 % of the load's time.
inline void end_if_signalled() {
  const error_number n = fault_signals_detail::requested_end.load();
  if (n != no_error) [[unlikely]]
    fault_signals_detail::end_at_request(n);
}

// Whether an interrupt or a termination request waits for a safe point. For
// work that may run off the main thread, or far from a safe point: it stops
// short, and the main thread's next safe point ends the program.
inline bool end_requested() { return fault_signals_detail::requested_end.load() != no_error; }

}  // namespace sigdots
