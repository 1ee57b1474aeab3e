// The window on the X servers and desktops that users have beside the six
// window managers: every depth of the server's visual, colour-mapped or
// true colour, no window manager, and one that died and left its
// properties on the root window. Each row: the exact picture in the window,
// where the row says so the full screen that the window makes itself, and a
// key that ends the run, with the focus given by the window manager or,
// without one, taken by the window itself.

#include <X11/keysym.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e_test.hpp"
#include "x_input.hpp"
#include "x_window.hpp"

namespace sigdots::e2e {
namespace {

struct server_setup {
  const char* name;
  int depth;
  std::vector<std::string> server_arguments;
  const char* window_manager;
  // Alt+Enter before the key: full screen, made by the window itself.
  bool switches_to_own_full_screen = false;
};

// Names the row in test listings rather than dumping its bytes.
void PrintTo(const server_setup& setup, std::ostream* out) { *out << setup.name; }

// Xvfb's -cc picks the class of the root's visual: 2 fixed colours
// (StaticColor), 3 colour-mapped (PseudoColor), 4 true colour.
const server_setup setups[] = {
    {"depth_24", 24, {}, "openbox"},
    {"depth_16", 16, {}, "openbox"},
    {"depth_15", 15, {}, "openbox"},
    {"depth_8_true_colour", 8, {"-cc", "4"}, "openbox"},
    {"depth_8_colour_mapped", 8, {"-cc", "3"}, "openbox"},
    {"depth_30", 30, {}, "openbox"},
    // A root visual of fixed colours: the window takes a true-colour visual
    // of the screen with a colour map of its own.
    {"depth_8_fixed_colours", 8, {"-cc", "2"}, "openbox"},
    {"no_window_manager", 24, {}, "none", true},
    {"stale_window_manager", 24, {}, "openbox_killed", true},
};

class e2e_server_setup : public e2e_test, public ::testing::WithParamInterface<server_setup> {
 protected:
  static void SetUpTestSuite() {}
  void SetUp() override {
    start_session({desktop_screen.width, desktop_screen.height, GetParam().depth},
                  GetParam().server_arguments, window_manager_named(GetParam().window_manager));
    e2e_test::SetUp();
  }
};

::testing::AssertionResult has_focus_in_time(const x_session& session, Window window) {
  const bool focused = session.managed() ? give_focus(session, window, focus_limit)
                                         : wait_for_focus(session, window, focus_limit);
  if (focused) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the window did not get the keyboard focus";
}

TEST_P(e2e_server_setup, shows_the_exact_picture_and_a_key_ends_the_run) {
  const auto run = start(typical_case);
  Window window = None;
  ASSERT_TRUE(wait_for_window(run->process(), window));
  const rgb_image picture = expected_plot(typical_dots);
  EXPECT_TRUE(wait_for_picture(window, picture));
  ASSERT_TRUE(has_focus_in_time(session(), window));

  if (GetParam().switches_to_own_full_screen) {
    const KeySym alt_enter[] = {XK_Alt_L, XK_Return};
    ASSERT_TRUE(press_keys(session(), alt_enter));
    EXPECT_TRUE(wait_for_picture(
        session().root(), centred_on_black(picture, desktop_screen.width, desktop_screen.height)));
    ASSERT_TRUE(has_focus_in_time(session(), window));
  }
  const KeySym escape[] = {XK_Escape};
  ASSERT_TRUE(press_keys(session(), escape));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

INSTANTIATE_TEST_SUITE_P(setups, e2e_server_setup, ::testing::ValuesIn(setups),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sigdots::e2e
