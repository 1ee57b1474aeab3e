// The window as the desktop sees it: its title, its fixed 640x480 client
// area that the window manager cannot change, and a picture that builds up
// from black without showing anything else on the way.

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "e2e_test.hpp"
#include "temporary_directory.hpp"
#include "x_input.hpp"
#include "x_window.hpp"

namespace sigdots::e2e {
namespace {

// Time for the window manager to act on a resize request.
constexpr auto resize_settle_time = 300ms;
constexpr auto capture_interval = 1ms;
constexpr int requested_width = 800;
constexpr int requested_height = 600;
constexpr auto cover_limit = 3s;
// A focus change shows the whole picture again too, and a window system may
// pass one on a few hundred milliseconds late. The cover stays longer than
// that, so that the focus that the window got just before cannot bring the
// picture back after the uncovering.
constexpr auto focus_settle_time = 500ms;
// HOST_NAME_MAX on Linux, and its ending NUL.
constexpr std::size_t host_name_size = 65;

// A plain window of the test's own over the program's client area, white,
// unmanaged (override-redirect), so that neither the window manager nor a
// focus change takes part: when it goes, the X server only paints the
// uncovered area in the program window's background and asks the program to
// paint it again. Xvfb keeps no copy of what was covered.
class covering_window {
 public:
  covering_window(const x_session& session, const window_geometry& area)
      : display_(session.display()) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display_, DefaultScreen(display_));
    window_ =
        XCreateWindow(display_, session.root(), area.x, area.y, static_cast<unsigned>(area.width),
                      static_cast<unsigned>(area.height), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, window_);
    XSync(display_, False);
  }
  ~covering_window() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }
  covering_window(const covering_window&) = delete;
  covering_window& operator=(const covering_window&) = delete;

  Window window() const { return window_; }

 private:
  Display* display_;
  Window window_;
};

::testing::AssertionResult shows_white(const x_session& session, Window window) {
  const auto deadline = std::chrono::steady_clock::now() + cover_limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (const auto seen = capture(session, window)) {
      if (compare_pictures(*seen, rgb_image(seen->width(), seen->height(), dot_white))
              .differing_pixels == 0) {
        return ::testing::AssertionSuccess();
      }
    }
    std::this_thread::sleep_for(capture_interval);
  }
  return ::testing::AssertionFailure() << "the covering window is not on the screen in white";
}

using e2e_window = e2e_test;

TEST_F(e2e_window, opens_centred_with_a_fixed_640x480_client_area_that_a_resize_does_not_change) {
  const auto run = start(typical_case);
  Window window = None;
  ASSERT_TRUE(wait_for_window(run->process(), window));  // found by its title, "sigdots"

  const auto opened = geometry_of(session(), window);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->width, plot_width);
  EXPECT_EQ(opened->height, plot_height);
  EXPECT_NEAR(opened->x, (desktop_screen.width - plot_width) / 2, centring_tolerance);
  EXPECT_NEAR(opened->y, (desktop_screen.height - plot_height) / 2, centring_tolerance);

  const auto hints = normal_hints(session(), window);
  ASSERT_TRUE(hints);
  ASSERT_TRUE((hints->flags & PMinSize) && (hints->flags & PMaxSize)) << "flags " << hints->flags;
  EXPECT_EQ(hints->min_width, plot_width);
  EXPECT_EQ(hints->min_height, plot_height);
  EXPECT_EQ(hints->max_width, plot_width);
  EXPECT_EQ(hints->max_height, plot_height);

  request_resize(session(), window, requested_width, requested_height);
  std::this_thread::sleep_for(resize_settle_time);
  const auto after_resize = geometry_of(session(), window);
  ASSERT_TRUE(after_resize);
  EXPECT_EQ(after_resize->width, plot_width);
  EXPECT_EQ(after_resize->height, plot_height);
  EXPECT_TRUE(wait_for_picture(window, expected_plot(typical_dots)));

  EXPECT_TRUE(still_running_after(run->process(), 0ms));
}

// _NET_WM_PID names a process only together with WM_CLIENT_MACHINE, so that
// a window manager can tell a process of this machine from another's.
TEST_F(e2e_window, names_its_process_and_the_machine_it_runs_on) {
  const auto run = start(typical_case);
  Window window = None;
  ASSERT_TRUE(wait_for_window(run->process(), window));
  std::array<char, host_name_size> host{};
  ASSERT_EQ(gethostname(host.data(), host.size() - 1), 0);
  EXPECT_EQ(text_property(session(), window, XA_WM_CLIENT_MACHINE, XA_STRING), host.data());
  EXPECT_EQ(cardinal_property(session(), window, session().atom("_NET_WM_PID")),
            run->process().pid());
  EXPECT_TRUE(still_running_after(run->process(), 0ms));
}

// A copy of the program under another file name, which is its window's
// name: in UTF-8 for the EWMH's names; in Latin-1 (STRING) for the ICCCM's
// where the name can be written in it, else under UTF8_STRING; WM_CLASS is
// STRING alone. A file name that is no UTF-8 is named with U+FFFD in place
// of its stray bytes.
TEST_F(e2e_window, is_named_after_a_copy_of_the_program_in_each_property_s_own_encoding) {
  struct renamed_copy {
    std::string file_name;
    std::string utf8;
    std::optional<std::string> latin1;
  };
  const renamed_copy copies[] = {
      {"sigd\xC3\xB6ts", "sigd\xC3\xB6ts", "sigd\xF6ts"},
      {"sigd\xE2\x82\xACts.bin", "sigd\xE2\x82\xACts", std::nullopt},
      {"sigd\xF6ts", "sigd\xEF\xBF\xBDts", std::nullopt},
  };
  const Atom utf8_string = session().atom("UTF8_STRING");
  for (const renamed_copy& copy : copies) {
    SCOPED_TRACE(copy.utf8);
    const test_support::temporary_directory directory;
    const std::filesystem::path program = directory.path() / copy.file_name;
    std::error_code error;
    ASSERT_TRUE(std::filesystem::copy_file(program_under_test(), program, error))
        << error.message();
    sigdots_run run(typical_case,
                    desktop_access{{"DISPLAY=" + session().display_name()}, std::nullopt, program});
    std::optional<Window> window;
    const auto deadline = std::chrono::steady_clock::now() + window_limit;
    while (!window && std::chrono::steady_clock::now() < deadline && still_runs(run.process())) {
      window = find_window(session(), copy.utf8);
    }
    ASSERT_TRUE(window) << "seen: " << client_window_titles(session());

    for (const char* utf8_name : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"}) {
      EXPECT_EQ(text_property(session(), *window, session().atom(utf8_name), utf8_string),
                copy.utf8)
          << utf8_name;
    }
    const Atom icccm_type = copy.latin1 ? XA_STRING : utf8_string;
    const std::string& icccm_text = copy.latin1 ? *copy.latin1 : copy.utf8;
    EXPECT_EQ(text_property(session(), *window, XA_WM_NAME, icccm_type), icccm_text);
    EXPECT_EQ(text_property(session(), *window, XA_WM_ICON_NAME, icccm_type), icccm_text);
    // WM_CLASS is STRING alone, with the UTF-8 bytes where Latin-1 has no
    // place for the name.
    EXPECT_EQ(text_property(session(), *window, XA_WM_CLASS, XA_STRING),
              icccm_text + '\0' + icccm_text + '\0');
    EXPECT_TRUE(still_running_after(run.process(), 0ms));
  }
}

// Captured as often as the server answers from the moment the window is
// viewable: while the plot builds up a pixel may still be black, or show the
// grid where a dot will cover it, but it may never show anything that neither
// the grid nor the finished picture has there, such as what lay behind the
// window.
TEST_F(e2e_window, shows_nothing_but_black_or_the_final_colour_while_the_plot_builds_up) {
  const auto run = start(typical_case);
  const rgb_image grid_alone = expected_plot({});
  const rgb_image final_picture = expected_plot(typical_dots);
  const auto deadline = std::chrono::steady_clock::now() + window_limit;
  Window window = None;
  int captures = 0;
  bool finished = false;
  while (!finished && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(capture_interval);
    if (window == None) window = find_window(session(), window_title_text).value_or(None);
    const auto seen = window == None ? std::nullopt : capture(session(), window);
    if (!seen) {
      ASSERT_EQ(captures, 0) << "the window could no longer be read";
      continue;  // not viewable yet
    }
    ASSERT_EQ(seen->width(), plot_width);
    ASSERT_EQ(seen->height(), plot_height);
    ++captures;
    for (int y = 0; y < plot_height; ++y) {
      for (int x = 0; x < plot_width; ++x) {
        const rgb pixel = seen->at(x, y);
        ASSERT_TRUE(pixel == black || pixel == grid_alone.at(x, y) ||
                    pixel == final_picture.at(x, y))
            << "capture " << captures << ": pixel (" << x << "," << y << ") is (" << int{pixel.red}
            << "," << int{pixel.green} << "," << int{pixel.blue} << ")";
      }
    }
    finished = compare_pictures(*seen, final_picture).differing_pixels == 0;
  }
  ASSERT_TRUE(finished) << (window == None ? "no window titled sigdots appeared"
                                           : "the picture was not complete after " +
                                                 std::to_string(captures) + " captures");

  ASSERT_TRUE(give_focus(session(), window, focus_limit));
  const KeySym letter[] = {XK_q};
  ASSERT_TRUE(press_keys(session(), letter));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

TEST_F(e2e_window, shows_the_whole_picture_again_once_uncovered) {
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  const auto area = geometry_of(session(), window);
  ASSERT_TRUE(area);
  {
    const covering_window cover(session(), *area);
    ASSERT_TRUE(shows_white(session(), cover.window()));
    std::this_thread::sleep_for(focus_settle_time);
  }
  EXPECT_TRUE(wait_for_picture(window, expected_plot(typical_dots)));
  EXPECT_TRUE(still_running_after(run->process(), 0ms));
}

}  // namespace
}  // namespace sigdots::e2e
