// Alt+Enter switches the waiting program to full screen, the 640x480 picture
// enlarged twice over in the middle of a 1280x1024 screen on black, and back
// to the window with the same picture; neither switch ends the wait.

#include <X11/keysym.h>

#include <string>
#include <thread>

#include "e2e_test.hpp"
#include "x_input.hpp"
#include "x_window.hpp"

namespace sigdots::e2e {
namespace {

constexpr auto switch_limit = 5s;
constexpr auto poll_interval = 5ms;
// How long a window manager takes at most to take a window off the screen
// that it minimises.
constexpr auto minimise_limit = 2s;
// Room for the picture twice over both ways, not three times either way,
// and a margin above and below.
constexpr screen_size large_screen{1280, 1024};
constexpr int large_screen_scale = 2;

std::string placement(const window_geometry& geometry) {
  return "window " + std::to_string(geometry.width) + "x" + std::to_string(geometry.height) +
         " at (" + std::to_string(geometry.x) + "," + std::to_string(geometry.y) + ")" +
         (geometry.viewable ? "" : ", not viewable");
}

// Polls the sigdots window (found again each time, in case the switch
// replaced it) until `problem` finds nothing wrong with it.
template <typename check>
::testing::AssertionResult eventually(const x_session& session, Window& window, check problem) {
  const auto deadline = std::chrono::steady_clock::now() + switch_limit;
  std::string last_problem = "no window titled sigdots";
  while (std::chrono::steady_clock::now() < deadline) {
    if (const auto found = find_window(session, window_title_text)) {
      window = *found;
      if (const auto geometry = geometry_of(session, window)) {
        last_problem = problem(*geometry);
        if (last_problem.empty()) return ::testing::AssertionSuccess();
      }
    }
    std::this_thread::sleep_for(poll_interval);
  }
  return ::testing::AssertionFailure() << last_problem;
}

// Where a full-screen picture is read: the screen as the user sees it, or
// the window's own pixels, where a compositing window manager may show
// something else of it for a while (mutter leaves a window that it restored
// from minimised unpainted on the screen until it next changes).
enum class read_from { screen, window };

// The window covers the screen, which shows `picture`, each of its pixels a
// square of 2 x 2, in its middle on black.
::testing::AssertionResult shows_full_screen(const x_session& session, const rgb_image& picture,
                                             Window& window, read_from source = read_from::screen) {
  const rgb_image expected = centred_on_black(enlarged(picture, large_screen_scale),
                                              large_screen.width, large_screen.height);
  return eventually(session, window, [&](const window_geometry& geometry) -> std::string {
    if (!geometry.viewable || geometry.x != 0 || geometry.y != 0 ||
        geometry.width != large_screen.width || geometry.height != large_screen.height) {
      return placement(geometry);
    }
    const auto seen = capture(session, source == read_from::screen ? session.root() : window);
    return seen ? compare_pictures(*seen, expected).description : "the screen could not be read";
  });
}

// The window is 640x480 and shows `picture`.
::testing::AssertionResult shows_window(const x_session& session, const rgb_image& picture,
                                        Window& window) {
  return eventually(session, window, [&](const window_geometry& geometry) -> std::string {
    if (!geometry.viewable || geometry.width != plot_width || geometry.height != plot_height) {
      return placement(geometry);
    }
    const auto seen = capture(session, window);
    return seen ? compare_pictures(*seen, picture).description : "the window could not be read";
  });
}

class e2e_full_screen : public e2e_test {
 protected:
  static void SetUpTestSuite() { start_session(large_screen); }
};

TEST_F(e2e_full_screen, alt_enter_switches_to_full_screen_and_back_while_the_program_waits) {
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  const rgb_image picture = expected_plot(typical_dots);
  const KeySym alt_enter[] = {XK_Alt_L, XK_Return};

  ASSERT_TRUE(press_keys(session(), alt_enter));
  EXPECT_TRUE(shows_full_screen(session(), picture, window)) << "after the first Alt+Enter";
  ASSERT_TRUE(still_running_after(run->process(), 0ms));

  ASSERT_TRUE(give_focus(session(), window, focus_limit));
  ASSERT_TRUE(press_keys(session(), alt_enter));
  EXPECT_TRUE(shows_window(session(), picture, window)) << "after the second Alt+Enter";
  ASSERT_TRUE(still_running_after(run->process(), still_waiting_time));

  ASSERT_TRUE(give_focus(session(), window, focus_limit));
  const KeySym letter[] = {XK_e};
  ASSERT_TRUE(press_keys(session(), letter));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

// The sizes that the window manager (or the program itself) gives the
// window, as it gives them, seen by a client of the test's own.
class size_watch {
 public:
  size_watch(const x_session& session, Window window)
      : display_(XOpenDisplay(session.display_name().c_str())) {
    if (display_ == nullptr) return;
    XSelectInput(display_, window, StructureNotifyMask);
    XSync(display_, False);
  }
  ~size_watch() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  size_watch(const size_watch&) = delete;
  size_watch& operator=(const size_watch&) = delete;

  bool watching() const { return display_ != nullptr; }

  // How often the window came back to 640x480 after it had covered the
  // screen.
  int returns_to_window() {
    XSync(display_, False);
    while (XPending(display_) > 0) {
      XEvent event{};
      XNextEvent(display_, &event);
      if (event.type != ConfigureNotify) continue;
      const XConfigureEvent& change = event.xconfigure;
      if (change.width == large_screen.width && change.height == large_screen.height) {
        covered_screen_ = true;
      } else if (covered_screen_ && change.width == plot_width && change.height == plot_height) {
        covered_screen_ = false;
        ++returns_;
      }
    }
    return returns_;
  }

 private:
  Display* display_;
  bool covered_screen_ = false;
  int returns_ = 0;
};

// The server repeats a held key about 25 times a second after 660 ms: each
// repeat of Enter is another press, but Alt+Enter held switches once.
TEST_F(e2e_full_screen, alt_enter_held_switches_to_full_screen_once) {
  constexpr auto hold_time = 1500ms;
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  const rgb_image picture = expected_plot(typical_dots);
  size_watch sizes(session(), window);
  ASSERT_TRUE(sizes.watching());

  const KeySym alt_enter[] = {XK_Alt_L, XK_Return};
  ASSERT_TRUE(press_keys(session(), alt_enter, hold_time));
  EXPECT_TRUE(shows_full_screen(session(), picture, window));
  ASSERT_TRUE(still_running_after(run->process(), still_waiting_time));
  EXPECT_EQ(sizes.returns_to_window(), 0);
  EXPECT_TRUE(shows_full_screen(session(), picture, window));

  ASSERT_TRUE(give_focus(session(), window, focus_limit));
  const KeySym letter[] = {XK_h};
  ASSERT_TRUE(press_keys(session(), letter));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

TEST_F(e2e_full_screen, a_maximise_request_switches_to_full_screen_while_the_program_waits) {
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  const rgb_image picture = expected_plot(typical_dots);

  set_maximised_state(session(), window);
  EXPECT_TRUE(shows_full_screen(session(), picture, window));
  ASSERT_TRUE(still_running_after(run->process(), still_waiting_time));

  ASSERT_TRUE(give_focus(session(), window, focus_limit));
  const KeySym letter[] = {XK_m};
  ASSERT_TRUE(press_keys(session(), letter));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

// Minimised and activated again, as a task bar does, the window switches
// as before: fluxbox deletes _NET_WM_STATE once no state is left, which is a
// state like any other. i3 does not minimise; the window stays shown.
TEST_F(e2e_full_screen, alt_enter_switches_after_the_window_was_minimised_and_restored) {
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  const rgb_image picture = expected_plot(typical_dots);

  const bool minimised = minimise(session(), window, minimise_limit);
  EXPECT_TRUE(minimised || session().manager()->name == "i3") << "the window was not minimised";
  ASSERT_TRUE(activate(session(), window, focus_limit));
  EXPECT_TRUE(shows_window(session(), picture, window)) << "after the restore";
  const KeySym alt_enter[] = {XK_Alt_L, XK_Return};
  ASSERT_TRUE(press_keys(session(), alt_enter));
  EXPECT_TRUE(shows_full_screen(session(), picture, window, read_from::window));

  ASSERT_TRUE(give_focus(session(), window, focus_limit));
  const KeySym letter[] = {XK_r};
  ASSERT_TRUE(press_keys(session(), letter));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

std::vector<std::string> without_windows() {
  return test_support::preloading(WINDOW_REFUSAL_LIBRARY);
}

TEST_F(e2e_full_screen, opens_in_full_screen_when_no_window_can_be_had) {
  sigdots_run run(typical_case, session().display_name(), without_windows());
  Window window = None;
  ASSERT_TRUE(wait_for_window(run.process(), window));
  EXPECT_TRUE(shows_full_screen(session(), expected_plot(typical_dots), window));

  ASSERT_TRUE(give_focus(session(), window, focus_limit));
  const KeySym letter[] = {XK_f};
  ASSERT_TRUE(press_keys(session(), letter));
  EXPECT_TRUE(ends_with(run.process(), 0, ""));
}

}  // namespace
}  // namespace sigdots::e2e
