/*
 * Checks the end of the program in child processes: the exit code, the order of output and which
 * report is written. An end runs the registered steps first and writes the pending report, if
 * there is one, after them. start_up comes first in most cases, since it clears the error number
 * and the pending report.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "process/end_steps.hpp"
#include "process/program_end.hpp"
#include "process/start_up.hpp"
#include "standard_error_text.hpp"

namespace sigdots {
namespace {

using test_support::write_standard_error;
using ::testing::Eq;
using ::testing::ExitedWithCode;

// Stands for the plot window's teardown, registered after start-up.
void later_step() { write_standard_error("teardown\n"); }

// The exit code 2 comes from the error number set here; report_failure itself is given only the
// place.
void fail_at_line_8() {
  start_up();
  register_end_step(later_step);
  set_error_number(file_not_found);
  report_failure(8, "sigdots");
}

TEST(program_end, report_failure_runs_later_steps_then_writes_the_report) {
  EXPECT_EXIT(fail_at_line_8(), ExitedWithCode(2),
              Eq("teardown\n"
                 "\nAborting due to runtime error 2 (file not found) at line 8 of sigdots()\n\n"));
}

void end_normally() {
  start_up();
  register_end_step(later_step);
  end_program(no_error);
}

TEST(program_end, normal_end_writes_no_report) {
  EXPECT_EXIT(end_normally(), ExitedWithCode(0), Eq("teardown\n"));
}

void set_two_reports() {
  start_up();
  set_pending_report(compose_failure_report(2, 8, "sigdots", std::nullopt));
  set_pending_report(compose_failure_report(1, 16, "sigdots", std::nullopt));
  end_program(2);
}

TEST(program_end, the_first_report_set_is_the_one_written) {
  EXPECT_EXIT(set_two_reports(), ExitedWithCode(2),
              Eq("\nAborting due to runtime error 2 (file not found) at line 8 of sigdots()\n\n"));
}

// Sets the error before start_up, the reverse of the usual order, so any leftover would show as
// code 2 or as a report.
void start_up_after_a_failure() {
  set_error_number(file_not_found);
  set_pending_report(compose_failure_report(2, 8, "sigdots", std::nullopt));
  start_up();
  end_program(current_error_number());
}

TEST(program_end, start_up_clears_the_error_and_the_pending_report) {
  EXPECT_EXIT(start_up_after_a_failure(), ExitedWithCode(0), Eq(""));
}

// With the read end closed, a write to standard error raises SIGPIPE, which by default would kill
// the process before it could exit with 2.
void fail_with_standard_error_unread() {
  std::array<int, 2> pipe_fds{};
  if (::pipe(pipe_fds.data()) != 0) std::_Exit(98);
  ::close(pipe_fds[0]);
  ::dup2(pipe_fds[1], 2);
  start_up();
  set_error_number(file_not_found);
  report_failure(8, "sigdots");
}

TEST(program_end, an_unread_standard_error_keeps_the_exit_code) {
  EXPECT_EXIT(fail_with_standard_error_unread(), ExitedWithCode(2), Eq(""));
}

}  // namespace
}  // namespace sigdots
