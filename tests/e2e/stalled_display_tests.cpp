// A display that stops answering (a dropped ssh link, a frozen remote
// server) never holds the program: an interrupt or a termination request
// still ends it at once with its report, whether the server stopped before
// the window could open or while the program waits; a fault's report still
// reaches standard error; and a key press ends the program normally even
// when the server stops before the window is closed.

#include <X11/keysym.h>
#include <signal.h>

#include <filesystem>
#include <string>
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

// Room for the close's own wait of half a second.
constexpr auto stalled_end_limit = 1500ms;
constexpr auto open_limit = 5s;
constexpr auto poll_interval = 5ms;

// The server is stopped for as long as this lives, and goes on however the
// test ends.
class paused_server {
 public:
  explicit paused_server(const x_session& session) : session_(session) { session_.pause_server(); }
  ~paused_server() { session_.resume_server(); }
  paused_server(const paused_server&) = delete;
  paused_server& operator=(const paused_server&) = delete;

 private:
  const x_session& session_;
};

// The open has begun once the presentation thread exists beside the main
// thread.
bool opening(test_support::child_process& program) {
  const auto deadline = std::chrono::steady_clock::now() + open_limit;
  const std::filesystem::path tasks = "/proc/" + std::to_string(program.pid()) + "/task";
  while (std::chrono::steady_clock::now() < deadline && still_runs(program)) {
    std::error_code ignored;
    const auto threads = std::distance(std::filesystem::directory_iterator(tasks, ignored),
                                       std::filesystem::directory_iterator());
    if (threads >= 2) return true;
    std::this_thread::sleep_for(poll_interval);
  }
  return false;
}

class e2e_stalled_display : public e2e_test, public ::testing::WithParamInterface<signal_case> {};

TEST_P(e2e_stalled_display, before_the_window_opens_a_signal_still_ends_the_program) {
  const paused_server stopped(session());
  const auto run = start(typical_case);
  ASSERT_TRUE(opening(run->process())) << "the program never began to open its window";
  run->process().send_signal(GetParam().signal_number);
  EXPECT_TRUE(
      ends_with(run->process(), GetParam().exit_code, GetParam().report, stalled_end_limit));
}

TEST_P(e2e_stalled_display, during_the_wait_a_signal_still_ends_the_program) {
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  const paused_server stopped(session());
  run->process().send_signal(GetParam().signal_number);
  EXPECT_TRUE(
      ends_with(run->process(), GetParam().exit_code, GetParam().report, stalled_end_limit));
}

INSTANTIATE_TEST_SUITE_P(signals, e2e_stalled_display, ::testing::ValuesIn(safe_point_signals()),
                         [](const auto& info) { return std::string(info.param.name); });

class e2e_stalled_open_fault : public e2e_test,
                               public ::testing::WithParamInterface<signal_case> {};

// The display's start mutes standard error for what its libraries write
// there; a fault that comes meanwhile still reports to the real one.
TEST_P(e2e_stalled_open_fault, before_the_window_opens_reports_to_the_real_standard_error) {
  const paused_server stopped(session());
  const auto run = start(typical_case);
  ASSERT_TRUE(opening(run->process())) << "the program never began to open its window";
  run->process().send_signal(GetParam().signal_number);
  EXPECT_TRUE(ends_with(run->process(), GetParam().exit_code, GetParam().report));
}

INSTANTIATE_TEST_SUITE_P(signals, e2e_stalled_open_fault,
                         ::testing::ValuesIn(immediate_fault_signals()),
                         [](const auto& info) { return std::string(info.param.name); });

using e2e_stalled_end_fault = e2e_test;

// The end of the request waits for the window's close on the stopped
// server; a fault meanwhile adds no report of its own.
TEST_F(e2e_stalled_end_fault, during_the_end_of_a_request_leaves_its_report_and_exit_code) {
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  const paused_server stopped(session());
  ASSERT_TRUE(run->process().send_signal(SIGTERM));
  std::this_thread::sleep_for(150ms);
  ASSERT_TRUE(run->process().send_signal(SIGABRT));
  EXPECT_TRUE(ends_with(run->process(), 13,
                        "\nAborting due to runtime error 13 (\"termination request\" signal)\n\n",
                        stalled_end_limit));
}

using e2e_stalled_close = e2e_test;

// The key reaches the program before the server stops; closing the window
// then needs the server, which no longer answers.
TEST_F(e2e_stalled_close,
       a_key_press_followed_by_a_stalled_server_still_ends_the_program_normally) {
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  const KeySym letter[] = {XK_q};
  ASSERT_TRUE(press_keys(session(), letter));
  const paused_server stopped(session());
  EXPECT_TRUE(ends_with(run->process(), 0, "", stalled_end_limit));
}

}  // namespace
}  // namespace sigdots::e2e
