// How a run ends other than by a key: a close request from the window
// manager, or the window's destruction by another client, ends it normally; a termination signal
// during the wait closes the window first and then writes its report, a fault signal writes its
// report at once; with no display, or with no sample file, the report comes and no window ever
// appears.

#include <X11/Xatom.h>
#include <signal.h>

#include <ostream>
#include <thread>

#include "e2e_test.hpp"
#include "signal_reports.hpp"
#include "x_input.hpp"
#include "x_window.hpp"

namespace sigdots::e2e {
namespace {

using test_support::immediate_fault_signals;
using test_support::safe_point_signals;
using test_support::signal_case;

constexpr auto poll_interval = 5ms;
constexpr auto lost_window_end_limit = 1s;

using e2e_ending = e2e_test;

TEST_F(e2e_ending, a_close_request_from_the_window_manager_ends_the_program_with_exit_code_0) {
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  request_close(session(), window);
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

// As xdotool windowclose does: the window is gone for the user, as when the
// server goes.
TEST_F(e2e_ending, a_window_that_another_client_destroys_ends_the_program_with_exit_code_0) {
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  XDestroyWindow(session().display(), window);
  XSync(session().display(), False);
  EXPECT_TRUE(ends_with(run->process(), 0, "", lost_window_end_limit));
}

// A window state that is no list of atoms is the server's fault: the run
// ends as when the server goes, once, without a report.
TEST_F(e2e_ending, a_window_state_of_the_wrong_type_ends_the_program_as_a_lost_display_does) {
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  const long not_atoms[] = {1, 2};
  XChangeProperty(session().display(), window, session().atom("_NET_WM_STATE"), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(not_atoms), 2);
  XSync(session().display(), False);
  EXPECT_TRUE(ends_with(run->process(), 0, "", lost_window_end_limit));
}

// Watches the run to its end; true if a window titled sigdots was seen.
bool window_seen_until_the_end(const x_session& session, test_support::child_process& program) {
  bool seen = false;
  const auto deadline = std::chrono::steady_clock::now() + end_limit;
  while (still_runs(program) && std::chrono::steady_clock::now() < deadline) {
    seen = seen || find_window(session, window_title_text).has_value();
  }
  return seen || find_window(session, window_title_text).has_value();
}

TEST_F(e2e_ending, with_no_display_the_window_fails_to_open_at_line_16) {
  sigdots_run run(typical_case, std::nullopt);
  EXPECT_FALSE(window_seen_until_the_end(session(), run.process()));
  EXPECT_TRUE(ends_with(run.process(), 1,
                        "\nAborting due to runtime error 1 (illegal function call) at line 16 of "
                        "sigdots()\n\n"));
}

TEST_F(e2e_ending, with_no_sample_file_the_open_fails_at_line_8_and_no_window_appears) {
  const auto run = start(std::nullopt);
  EXPECT_FALSE(window_seen_until_the_end(session(), run->process()));
  EXPECT_TRUE(ends_with(run->process(), 2,
                        "\nAborting due to runtime error 2 (file not found) at line 8 of "
                        "sigdots()\n\n"));
}

class e2e_termination_signal : public e2e_test,
                               public ::testing::WithParamInterface<signal_case> {};

// The report cannot get out while the pipe is full, so a program that wrote
// it before closing its window would keep the window up until the pipe is
// read.
TEST_P(e2e_termination_signal, during_the_wait_closes_the_window_before_the_report) {
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  test_support::child_process& program = run->process();
  const std::string filler = fill_standard_error_pipe(program.pid());
  ASSERT_FALSE(filler.empty()) << "the program's standard error could not be filled";
  program.send_signal(GetParam().signal_number);

  const auto deadline = std::chrono::steady_clock::now() + end_limit;
  while (is_viewable(session(), window) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(poll_interval);
  }
  EXPECT_FALSE(is_viewable(session(), window))
      << "the window is still shown while the report waits to be written";

  EXPECT_TRUE(ends_with_after_filler(program, filler, GetParam().exit_code, GetParam().report));
}

INSTANTIATE_TEST_SUITE_P(signals, e2e_termination_signal, ::testing::ValuesIn(safe_point_signals()),
                         [](const auto& info) { return std::string(info.param.name); });

class e2e_fault_signal : public e2e_test, public ::testing::WithParamInterface<signal_case> {};

// A fault cannot wait for the window to close: the report comes at once, and
// the window goes with the process.
TEST_P(e2e_fault_signal, during_the_wait_ends_at_once_with_its_report) {
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  run->process().send_signal(GetParam().signal_number);
  EXPECT_TRUE(ends_with(run->process(), GetParam().exit_code, GetParam().report));
  EXPECT_FALSE(is_viewable(session(), window)) << "the window outlived the program";
}

INSTANTIATE_TEST_SUITE_P(signals, e2e_fault_signal, ::testing::ValuesIn(immediate_fault_signals()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sigdots::e2e
