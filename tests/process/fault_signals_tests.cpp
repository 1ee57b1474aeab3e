/*
 * Checks how signals end the program, each case in a child process whose exit code and standard
 * error are compared. Requests such as SIGTERM are only noted when they arrive and take effect at
 * end_if_signalled or report_failure. Faults such as SIGSEGV end the process at once with their
 * own report. The remaining tests let a signal arrive while the end steps already run. In each
 * child start_up comes first, before any signal is raised.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>

#include "process/end_steps.hpp"
#include "process/error_context.hpp"
#include "process/fault_signals.hpp"
#include "process/program_end.hpp"
#include "process/start_up.hpp"
#include "signal_reports.hpp"
#include "standard_error_text.hpp"

namespace sigdots {
namespace {

using test_support::safe_point_signals;
using test_support::signal_case;
using test_support::write_standard_error;
using ::testing::Eq;
using ::testing::ExitedWithCode;

// "went on" proves that the signal did not interrupt the program. Exit code 99 would mean that the
// safe point let the request pass.
void request_then_reach_the_safe_point(int signal_number) {
  start_up();
  ::raise(signal_number);
  write_standard_error("went on\n");
  end_if_signalled();
  write_standard_error("passed the safe point\n");
  std::_Exit(99);
}

TEST(fault_signals, requests_end_the_program_at_the_safe_point) {
  for (const signal_case& c : safe_point_signals()) {
    SCOPED_TRACE(c.signal_number);
    EXPECT_EXIT(request_then_reach_the_safe_point(c.signal_number), ExitedWithCode(c.exit_code),
                Eq("went on\n" + std::string(c.report)));
  }
}

// Runs as an end step, so the end has already begun with code 0, which must stay.
void request_during_the_end() {
  ::raise(SIGTERM);
  end_if_signalled();
}

void end_with_a_request_inside() {
  start_up();
  register_end_step(request_during_the_end);
  end_program(no_error);
}

TEST(fault_signals, request_after_the_end_began_changes_nothing) {
  EXPECT_EXIT(end_with_a_request_inside(), ExitedWithCode(0), Eq(""));
}

void request_then_fail(int signal_number) {
  start_up();
  ::raise(signal_number);
  set_error_number(illegal_function_call);
  report_failure(16, "sigdots");
}

// The request came first, while the failing step ran.
TEST(fault_signals, a_failure_after_a_request_ends_with_the_request) {
  for (const signal_case& c : safe_point_signals()) {
    SCOPED_TRACE(c.signal_number);
    EXPECT_EXIT(request_then_fail(c.signal_number), ExitedWithCode(c.exit_code),
                Eq(std::string(c.report)));
  }
}

void abort_during_the_end() {
  write_standard_error("teardown\n");
  ::raise(SIGABRT);
}

void request_then_abort_during_its_end() {
  start_up();
  register_end_step(abort_during_the_end);
  ::raise(SIGTERM);
  end_if_signalled();
}

// The report for 13 is already pending when SIGABRT arrives, so the fault adds no report for 14
// and does not change the code. The pending text still appears, after the output of the step.
TEST(fault_signals, a_fault_during_the_end_of_a_request_leaves_its_report_and_code) {
  EXPECT_EXIT(request_then_abort_during_its_end(), ExitedWithCode(13),
              Eq("teardown\n\nAborting due to runtime error 13 (\"termination request\" "
                 "signal)\n\n"));
}

void end_normally_then_abort_during_the_end() {
  start_up();
  register_end_step(abort_during_the_end);
  end_program(no_error);
}

// The normal end has no report of its own, and exit code 0 would hide the
// fault.
TEST(fault_signals, a_fault_during_the_normal_end_is_reported) {
  EXPECT_EXIT(end_normally_then_abort_during_the_end(), ExitedWithCode(14),
              Eq("teardown\n\nAborting due to runtime error 14 (\"abnormal termination\" "
                 "signal)\n\n"));
}

// These faults must reach the processor: a build with the undefined
// behaviour checks would otherwise stop at the check with a report of its own.
[[gnu::no_sanitize("undefined")]] void write_through_null() {
  // The pointer itself is volatile, so the compiler cannot know that it is null and drop or
  // replace the write.
  volatile int* volatile target = nullptr;
  *target = 1;  // NOLINT(clang-analyzer-core.NullDereference): the fault under test
}

[[gnu::no_sanitize("undefined")]] void divide_by_zero() {
  volatile int dividend = 7;
  // Volatile keeps the division from being computed or removed at compile time; on x86 it then
  // raises SIGFPE.
  volatile int zero = 0;
  volatile int quotient = dividend / zero;  // NOLINT(clang-analyzer-core.DivideZero)
  static_cast<void>(quotient);
}

volatile bool keep_recursing = true;

// Each call takes over 4 KB of stack. The addition after the call and the volatile frame keep the
// compiler from turning the recursion into a loop, and the volatile flag hides that it never ends.
int overflow_stack(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (keep_recursing) return overflow_stack(depth + 1) + frame[0];
  return frame[0];
}

void overflow() { overflow_stack(0); }
void abort_program() { std::abort(); }
void raise_illegal_instruction() { ::raise(SIGILL); }
void raise_floating_point_error() { ::raise(SIGFPE); }
void raise_segmentation_violation() { ::raise(SIGSEGV); }

struct fault_case {
  const char* label;
  void (*fault)();
  int exit_code;
  const char* report;
};

// Raised signals and real faults must give the same result. In the stack overflow case the normal
// stack is used up, so the report depends on a handler that runs on a separate one.
const fault_case fault_cases[] = {
    {"SIGILL raised", raise_illegal_instruction, 10,
     "\nAborting due to runtime error 10 (\"illegal instruction\" signal)\n\n"},
    {"SIGFPE raised", raise_floating_point_error, 11,
     "\nAborting due to runtime error 11 (\"floating point error\" signal)\n\n"},
    {"integer division by zero", divide_by_zero, 11,
     "\nAborting due to runtime error 11 (\"floating point error\" signal)\n\n"},
    {"SIGSEGV raised", raise_segmentation_violation, 12,
     "\nAborting due to runtime error 12 (\"segmentation violation\" signal)\n\n"},
    {"write through a null pointer", write_through_null, 12,
     "\nAborting due to runtime error 12 (\"segmentation violation\" signal)\n\n"},
    {"stack overflow", overflow, 12,
     "\nAborting due to runtime error 12 (\"segmentation violation\" signal)\n\n"},
    {"abort", abort_program, 14,
     "\nAborting due to runtime error 14 (\"abnormal termination\" signal)\n\n"},
};

// Code 99 means that the fault returned and the program went on.
void start_then(void (*fault)()) {
  start_up();
  fault();
  std::_Exit(99);
}

TEST(fault_signals, faults_end_at_once_with_their_report) {
  for (const fault_case& c : fault_cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EXIT(start_then(c.fault), ExitedWithCode(c.exit_code), Eq(std::string(c.report)));
  }
}

}  // namespace
}  // namespace sigdots
