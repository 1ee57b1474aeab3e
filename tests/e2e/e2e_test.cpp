/*
 * Keeps one X session for a whole test suite and supplies the waits with which tests follow the
 * program on it. The suite's setup creates the session, and each test's setup then checks that it
 * is ready and waits for windows of earlier tests to go. A test starts the program on the
 * session's display, waits for its window and passes that window on to the wait for the picture.
 * The waits return assertion results, so a timeout reports what was last seen.
 */
#include "e2e_test.hpp"

#include <thread>

#include "x_input.hpp"
#include "x_window.hpp"

namespace sigdots::e2e {
namespace {

constexpr auto clean_desktop_limit = 3s;
constexpr auto poll_interval = 5ms;

// The steady clock keeps the limits right even if the system's time is changed during a run.
bool before(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::steady_clock::now() < deadline;
}

::testing::AssertionResult wait_for_own_window(const x_session& session,
                                               test_support::child_process& program, Window& window,
                                               bool viewable) {
  if (program.pid() <= 0) return ::testing::AssertionFailure() << program.start_failure();
  const auto deadline = std::chrono::steady_clock::now() + window_limit;
  // Stops as soon as the program ends, so a crash is reported at once and not after the full time
  // limit.
  while (before(deadline) && still_runs(program)) {
    const auto found = viewable ? find_window(session, window_title_text)
                                : find_new_window(session, window_title_text);
    if (found) {
      // A window can exist before it is mapped, so a caller that wants it viewable keeps polling.
      // `window` is set on success alone.
      if (!viewable || is_viewable(session, *found)) {
        window = *found;
        return ::testing::AssertionSuccess();
      }
    }
  }
  return ::testing::AssertionFailure()
         << "no " << (viewable ? "viewable " : "") << "window titled \"" << window_title_text
         << "\" (seen: " << client_window_titles(session) << "); program "
         << (program.has_ended() ? "ended with " + describe(program.end()) : "still running")
         << output_of(program);
}

}  // namespace

std::unique_ptr<x_session> e2e_test::session_;

void e2e_test::SetUpTestSuite() { start_session(desktop_screen); }

void e2e_test::start_session(screen_size size, const std::vector<std::string>& server_arguments,
                             const window_manager* manager, const x_server& server) {
  // Ends the old session before the new one is built; assignment alone would build the new one
  // first, with both alive for a while.
  session_.reset();
  session_ = std::make_unique<x_session>(size, server_arguments, manager, server);
}

void e2e_test::TearDownTestSuite() { session_.reset(); }

void e2e_test::SetUp() {
  // The session must exist by now, so a suite with its own setup has to call start_session there.
  // A fatal failure here keeps the test's body from running.
  ASSERT_TRUE(session_->ready()) << session_->failure();
  const auto deadline = std::chrono::steady_clock::now() + clean_desktop_limit;
  while (!session_->client_windows().empty() && before(deadline)) {
    std::this_thread::sleep_for(poll_interval);
  }
  // Asks again, because the loop also ends when its time is up.
  ASSERT_TRUE(session_->client_windows().empty())
      << "left over from an earlier test: " << client_window_titles(*session_);
}

std::unique_ptr<sigdots_run> e2e_test::start(const std::optional<std::string>& fixture_case) {
  return std::make_unique<sigdots_run>(fixture_case, session_->display_name());
}

::testing::AssertionResult e2e_test::wait_for_window(test_support::child_process& program,
                                                     Window& window) {
  return wait_for_own_window(*session_, program, window, true);
}

::testing::AssertionResult e2e_test::wait_for_window_created(test_support::child_process& program,
                                                             Window& window) {
  return wait_for_own_window(*session_, program, window, false);
}

::testing::AssertionResult e2e_test::wait_for_picture(Window window, const rgb_image& expected,
                                                      const std::optional<pixel_position>& corner) {
  const auto deadline = std::chrono::steady_clock::now() + picture_limit;
  std::string last_difference = "the window could not be read";
  std::optional<rgb_image> shown;
  while (before(deadline)) {
    if (const auto seen = capture(*session_, window)) {
      // The conversion to the window's visual is done once, after the first successful capture,
      // and reused by later polls.
      if (!shown) shown = as_shown_in(*session_, window, expected);
      // Without a corner the whole client area is compared, not just a part of the expected size.
      const picture_difference difference = compare_pictures(
          corner ? part_of(*seen, *corner, shown->width(), shown->height()) : *seen, *shown);
      if (difference.differing_pixels == 0) return ::testing::AssertionSuccess();
      last_difference = difference.description;
    }
    std::this_thread::sleep_for(poll_interval);
  }
  return ::testing::AssertionFailure()
         << "the window does not show the expected picture: " << last_difference;
}

::testing::AssertionResult e2e_test::start_waiting_plot(std::unique_ptr<sigdots_run>& run,
                                                        Window& window) {
  run = start(typical_case);
  // Each step returns its own failure, so the message names the wait that went wrong. `run`
  // belongs to the caller, so the program outlives this call.
  if (auto shown = wait_for_window(run->process(), window); !shown) return shown;
  if (auto drawn = wait_for_picture(window, expected_plot(typical_dots)); !drawn) return drawn;
  // Keys pressed by a test go to the focused window, so focus is settled before success is
  // reported.
  if (!give_focus(*session_, window, focus_limit)) {
    return ::testing::AssertionFailure() << "the window did not get the keyboard focus";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace sigdots::e2e
