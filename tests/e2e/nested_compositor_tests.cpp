// The program on a Wayland desktop drawn into a window of an X server, as a
// user's is drawn on a screen: one that leaves the title bar to its clients,
// as GNOME's and weston's do, or draws its own, as KDE's does. With no X
// display for the program, the window shows the plot pixel for pixel in a
// client area of 640x480 that no drag of its border changes (at a
// fractional scale, each pixel in the physical pixel under its centre, and
// no colour that the plot has not); keys, the close request and Alt+Enter
// act as on X11, after a click on the title bar too, and nothing else
// wakes the waiting program; the maximise button
// gives full screen or nothing, never a stretched picture; a termination
// signal closes the window. Given the X display as well, the program takes
// the compositor, unless there its window would have no title bar.

#include <X11/keysym.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <thread>

#include "nested_compositor.hpp"
#include "run_checks.hpp"
#include "sigdots_run.hpp"
#include "signal_reports.hpp"

namespace sigdots::e2e {
namespace {

constexpr auto switch_limit = 5s;
constexpr auto clean_desktop_limit = 3s;
constexpr auto poll_interval = 20ms;
constexpr auto settle_interval = 100ms;
// A compositor that has died ends the program within this time.
constexpr auto lost_compositor_end_limit = 1s;
constexpr int border_reach = 8;
constexpr int drag_distance = 100;
// Beyond the client area and its title bar, what the window's frame takes.
// These lengths, and the window's middle, are in the compositor's clients'
// pixels: the tests scale them to the output's physical pixels.
constexpr int frame_margin = 24;
constexpr client_area window_middle{(nested_output_width - plot_width) / 2,
                                    (nested_output_height - plot_height + title_bar_height) / 2};
const x_keysym super_key[] = {XK_Super_L};

const x_keysym alt_enter[] = {XK_Alt_L, XK_Return};
const x_keysym alt_f4[] = {XK_Alt_L, XK_F4};
const x_keysym letter_z[] = {XK_z};

std::string size_list(const std::vector<std::pair<int, int>>& sizes) {
  std::string text;
  for (const auto& [width, height] : sizes) {
    text += std::to_string(width) + "x" + std::to_string(height) + " ";
  }
  return text.empty() ? "none" : text;
}

class e2e_nested_compositor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = std::make_unique<nested_compositor_session>(); }
  static void TearDownTestSuite() { session_.reset(); }

  // The window of the test before may still show for a moment after its
  // program's end.
  void SetUp() override {
    if (!session_->compositor_found()) GTEST_SKIP() << session_->failure();
    ASSERT_TRUE(session_->ready()) << session_->failure();
    ASSERT_TRUE(window_gone_within(clean_desktop_limit)) << ", left over from an earlier test";
  }

  // A test that killed the compositor leaves a new desktop.
  void TearDown() override {
    if (session_->compositor_killed()) session_ = std::make_unique<nested_compositor_session>();
  }

  static nested_compositor_session& session() { return *session_; }

  // A length of the compositor's clients in the output's physical pixels.
  static int scaled(int length) { return session_->physical(length); }

  // Where `output` shows `picture` in a client area of its size: at a whole
  // scale each of its pixels a block of the scale, at a fractional one in
  // the physical pixel under its centre, the client area then holding no
  // colour that the picture has not.
  static std::optional<client_area> window_picture(const rgb_image& output,
                                                   const rgb_image& picture, std::string& problem) {
    if (session_->whole_scale()) {
      const rgb_image shown = enlarged(picture, static_cast<int>(session_->scale()));
      const auto found = find_picture(output, shown);
      problem = found ? "the picture sits in a larger client area, black around it"
                      : "the output does not show the picture whole and unscaled";
      // On a black background the program's size in the protocol log tells
      // the client area's.
      const bool fills = found && (session_->black_background()
                                       ? last_size_given_is_the_picture_s()
                                       : picture_fills_client_area(output, shown, *found));
      return fills ? found : std::nullopt;
    }
    const auto found = find_sampled_picture(output, picture, session_->scale());
    if (!found) {
      problem = "the output does not show the picture at its pixels' centres";
      return std::nullopt;
    }
    problem = colours_not_in(
        part_of(output, {found->x, found->y}, scaled(picture.width()), scaled(picture.height())),
        picture);
    if (!problem.empty()) return std::nullopt;
    problem = "the window's size in the protocol log is not the picture's";
    return last_size_given_is_the_picture_s() ? found : std::nullopt;
  }

  // The window's geometry holds libdecor's title bar where it draws one.
  static bool last_size_given_is_the_picture_s() {
    const auto sizes = window_sizes_given(session_->protocol_log());
    const int title_bar = session_->program_draws_title_bar() ? title_bar_height : 0;
    return !sizes.empty() && sizes.back() == std::pair{plot_width, plot_height + title_bar};
  }

  // The output in full screen: `picture` enlarged by the largest whole
  // number that fits the output's physical pixels both ways, in its middle
  // on black.
  static rgb_image full_screen_of(const rgb_image& picture) {
    const int width = scaled(nested_output_width);
    const int height = scaled(nested_output_height);
    const int factor = std::min(width / plot_width, height / plot_height);
    return centred_on_black(enlarged(picture, factor), width, height);
  }

  // Polls the output until the window shows `picture` whole in a client
  // area of 640x480, each of its pixels a block of the output's scale; where
  // it stands.
  static ::testing::AssertionResult shows_window(const rgb_image& picture, client_area& area,
                                                 std::chrono::milliseconds limit = picture_limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string problem = "the output could not be read";
    while (std::chrono::steady_clock::now() < deadline) {
      if (const auto output = session_->capture()) {
        if (const auto found = window_picture(*output, picture, problem)) {
          area = *found;
          return ::testing::AssertionSuccess();
        }
      }
      std::this_thread::sleep_for(poll_interval);
    }
    return ::testing::AssertionFailure() << problem;
  }

  // The output shows `picture` in its middle on black.
  static ::testing::AssertionResult shows_full_screen(const rgb_image& picture) {
    const rgb_image expected = full_screen_of(picture);
    const auto deadline = std::chrono::steady_clock::now() + switch_limit;
    std::string problem = "the output could not be read";
    while (std::chrono::steady_clock::now() < deadline) {
      if (const auto output = session_->capture()) {
        problem =
            compare_pictures(*output, without_pointer_corner(expected, *output, session_->scale()))
                .description;
        if (problem.empty()) return ::testing::AssertionSuccess();
      }
      std::this_thread::sleep_for(poll_interval);
    }
    return ::testing::AssertionFailure() << "not full screen: " << problem;
  }

  // The typical plot, complete in its window, clicked into so that it has
  // the keyboard: the program is waiting for a key.
  static ::testing::AssertionResult start_waiting_plot(std::unique_ptr<sigdots_run>& run,
                                                       client_area& area) {
    run = std::make_unique<sigdots_run>(typical_case, session_->access());
    if (auto shown = shows_window(expected_plot(typical_dots), area, window_limit); !shown) {
      return shown << "; program "
                   << (run->process().has_ended() ? describe(run->process().end())
                                                  : "still running")
                   << output_of(run->process());
    }
    if (!whole_window_on_output(area)) {
      // weston places a window anywhere, its title bar off the output too;
      // Super and a drag move it to the middle.
      const int from_x = area.x + scaled(plot_width) / 2;
      const int from_y = area.y + scaled(plot_height) / 2;
      session_->drag(from_x, from_y, from_x + scaled(window_middle.x) - area.x,
                     from_y + scaled(window_middle.y) - area.y, super_key);
      if (auto moved = shows_window(expected_plot(typical_dots), area); !moved) {
        return moved << " after the window was moved";
      }
    }
    session_->click(area.x + scaled(plot_width) / 2, area.y + scaled(plot_height) / 2);
    return ::testing::AssertionSuccess();
  }

  // With its title bar and the border around it that a drag can take.
  static bool whole_window_on_output(client_area area) {
    return area.x >= scaled(frame_margin) && area.y >= scaled(title_bar_height + frame_margin) &&
           area.x + scaled(plot_width + frame_margin) <= scaled(nested_output_width) &&
           area.y + scaled(plot_height + frame_margin) <= scaled(nested_output_height);
  }

  static ::testing::AssertionResult window_gone_within(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const rgb_image picture = expected_plot(typical_dots);
    std::string problem;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto output = session_->capture();
      if (output && !window_picture(*output, picture, problem)) {
        return ::testing::AssertionSuccess();
      }
      std::this_thread::sleep_for(poll_interval);
    }
    return ::testing::AssertionFailure() << "the window is still shown";
  }

  // A configure that the program acknowledged and left without a commit
  // would never take effect.
  static ::testing::AssertionResult configure_committed_within(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!last_configure_committed(session_->protocol_log())) {
      if (std::chrono::steady_clock::now() >= deadline) {
        return ::testing::AssertionFailure()
               << "the window's surface was not committed after the last configure";
      }
      std::this_thread::sleep_for(poll_interval);
    }
    return ::testing::AssertionSuccess();
  }

  // The output once two looks at it in a row agree: the compositor has drawn
  // what the last input changed, the pointer's move too.
  static std::optional<rgb_image> settled_output() {
    const auto deadline = std::chrono::steady_clock::now() + picture_limit;
    auto last = session_->capture();
    while (last && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(settle_interval);
      auto next = session_->capture();
      if (next && compare_pictures(*next, *last).description.empty()) return next;
      last = std::move(next);
    }
    return std::nullopt;
  }

  static ::testing::AssertionResult shows_title_bar(const rgb_image& title_bar, client_area area) {
    const auto deadline = std::chrono::steady_clock::now() + picture_limit;
    std::string problem = "the output could not be read";
    while (std::chrono::steady_clock::now() < deadline) {
      if (const auto output = session_->capture()) {
        problem = compare_pictures(title_bar_of(*output, area), title_bar).description;
        if (problem.empty()) return ::testing::AssertionSuccess();
      }
      std::this_thread::sleep_for(poll_interval);
    }
    return ::testing::AssertionFailure() << "the title bar is not back: " << problem;
  }

  // The strip of the title bar above the client area at `area`.
  static rgb_image title_bar_of(const rgb_image& output, client_area area) {
    rgb_image strip(scaled(plot_width), scaled(title_bar_height), black);
    for (int y = 0; y < strip.height(); ++y) {
      for (int x = 0; x < strip.width(); ++x) {
        strip.set(x, y, output.at(area.x + x, area.y - strip.height() + y));
      }
    }
    return strip;
  }

  // The middle of the title bar's button `place` from the right (0 close).
  static std::pair<int, int> title_button(client_area area, int place) {
    return {area.x + scaled(plot_width) - scaled(title_button_pitch) / 2 -
                place * scaled(title_button_pitch),
            area.y - scaled(title_bar_height) / 2};
  }

 private:
  static std::unique_ptr<nested_compositor_session> session_;
};

std::unique_ptr<nested_compositor_session> e2e_nested_compositor::session_;

TEST_F(e2e_nested_compositor, window_titled_sigdots_shows_the_plot_pixel_for_pixel_at_640x480) {
  const sigdots_run run(typical_case, session().access());
  client_area area;
  EXPECT_TRUE(shows_window(expected_plot(typical_dots), area, window_limit));
  EXPECT_TRUE(configure_committed_within(picture_limit));
  const auto titles = titles_given(session().protocol_log());
  ASSERT_FALSE(titles.empty()) << "the window was given no title";
  EXPECT_EQ(titles.back(), window_title_text);
  // A compositor may shrink a larger buffer without blending, as KWin's
  // QPainter scene does, and show the same pixels: the buffer tells.
  if (!session().whole_scale()) {
    const auto sizes = buffer_sizes_given(session().protocol_log());
    EXPECT_NE(std::ranges::find(sizes, std::pair{scaled(plot_width), scaled(plot_height)}),
              sizes.end())
        << "no buffer in the output's physical pixels; buffers: " << size_list(sizes);
  }
}

struct key_case {
  const char* name;
  std::vector<x_keysym> chord;
  bool counts;
};

void PrintTo(const key_case& test_case, std::ostream* out) { *out << test_case.name; }

const key_case key_cases[] = {
    {"letter", {XK_a}, true},
    {"f1", {XK_F1}, true},
    {"shift", {XK_Shift_L}, false},
    {"ctrl", {XK_Control_L}, false},
};

class e2e_nested_compositor_key : public e2e_nested_compositor,
                                  public ::testing::WithParamInterface<key_case> {};

TEST_P(e2e_nested_compositor_key, ends_the_wait_when_it_counts) {
  std::unique_ptr<sigdots_run> run;
  client_area area;
  ASSERT_TRUE(start_waiting_plot(run, area));
  ASSERT_TRUE(session().press_keys(GetParam().chord));
  if (!GetParam().counts) {
    ASSERT_TRUE(still_running_after(run->process(), still_waiting_time));
    ASSERT_TRUE(session().press_keys(letter_z));
  }
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

INSTANTIATE_TEST_SUITE_P(keys, e2e_nested_compositor_key, ::testing::ValuesIn(key_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// No thread of the waiting program wakes, the one that draws libdecor's
// title bar included.
TEST_F(e2e_nested_compositor, a_waiting_program_wakes_for_nothing_until_a_key) {
  std::unique_ptr<sigdots_run> run;
  client_area area;
  ASSERT_TRUE(start_waiting_plot(run, area));
  EXPECT_TRUE(sleeps_without_waking(run->process()));
  ASSERT_TRUE(session().press_keys(letter_z));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

// The close button of libdecor's title bar where the program draws one; the
// compositor's Alt+F4 otherwise. weston without the title bar has no way to
// ask.
TEST_F(e2e_nested_compositor, a_close_request_ends_the_program_with_exit_code_0) {
  if (!session().program_draws_title_bar() && !session().closes_on_alt_f4()) {
    GTEST_SKIP() << "without a title bar " << session().compositor_name()
                 << " offers no close request";
  }
  std::unique_ptr<sigdots_run> run;
  client_area area;
  ASSERT_TRUE(start_waiting_plot(run, area));
  if (session().program_draws_title_bar()) {
    const auto [x, y] = title_button(area, 0);
    session().click(x, y);
  } else {
    ASSERT_TRUE(session().press_keys(alt_f4));
  }
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

TEST_F(e2e_nested_compositor, alt_enter_switches_to_full_screen_and_back_while_the_program_waits) {
  std::unique_ptr<sigdots_run> run;
  client_area area;
  ASSERT_TRUE(start_waiting_plot(run, area));
  const rgb_image picture = expected_plot(typical_dots);

  ASSERT_TRUE(session().press_keys(alt_enter));
  EXPECT_TRUE(shows_full_screen(picture)) << "after the first Alt+Enter";
  ASSERT_TRUE(still_running_after(run->process(), 0ms));

  ASSERT_TRUE(session().press_keys(alt_enter));
  EXPECT_TRUE(shows_window(picture, area)) << "after the second Alt+Enter";
  ASSERT_TRUE(still_running_after(run->process(), still_waiting_time));

  ASSERT_TRUE(session().press_keys(letter_z));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

// weston gives the keyboard to the title bar's own surface, and the program
// hears that its window lost it; keys still reach it. In full screen the
// title bar is gone, and the keyboard must not have gone with it.
TEST_F(e2e_nested_compositor, alt_enter_after_a_click_on_the_title_bar_switches_and_back) {
  if (!session().program_draws_title_bar()) GTEST_SKIP() << "no title bar of libdecor's";
  std::unique_ptr<sigdots_run> run;
  client_area area;
  ASSERT_TRUE(start_waiting_plot(run, area));
  const rgb_image picture = expected_plot(typical_dots);
  session().click(area.x + scaled(plot_width) / 4, area.y - scaled(title_bar_height) / 2);
  const auto before = settled_output();
  ASSERT_TRUE(before);

  ASSERT_TRUE(session().press_keys(alt_enter));
  EXPECT_TRUE(shows_full_screen(picture)) << "after the first Alt+Enter";
  ASSERT_TRUE(session().press_keys(alt_enter));
  EXPECT_TRUE(shows_window(picture, area)) << "after the second Alt+Enter";
  EXPECT_TRUE(shows_title_bar(title_bar_of(*before, area), area));

  ASSERT_TRUE(session().press_keys(letter_z));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

// The compositor offers a larger size to a drag of the border; the window
// takes none.
TEST_F(e2e_nested_compositor, a_drag_of_the_border_leaves_the_client_area_at_640x480) {
  if (!session().program_draws_title_bar()) GTEST_SKIP() << "no border of libdecor's to drag";
  std::unique_ptr<sigdots_run> run;
  client_area area;
  ASSERT_TRUE(start_waiting_plot(run, area));
  const std::size_t sizes_before = window_sizes_given(session().protocol_log()).size();
  const int corner_x = area.x + scaled(plot_width + border_reach);
  const int corner_y = area.y + scaled(plot_height + border_reach);
  session().drag(corner_x, corner_y, corner_x + scaled(drag_distance),
                 corner_y + scaled(drag_distance));
  EXPECT_TRUE(shows_window(expected_plot(typical_dots), area));
  const auto sizes = window_sizes_given(session().protocol_log());
  ASSERT_GT(sizes_before, 0U) << "the window never gave its size";
  const std::vector<std::pair<int, int>> during(sizes.begin() + static_cast<long>(sizes_before),
                                                sizes.end());
  EXPECT_TRUE(std::ranges::all_of(
      during, [&](const auto& size) { return size == sizes[sizes_before - 1]; }))
      << "sizes given during the drag: " << size_list(during) << "after "
      << size_list({sizes[sizes_before - 1]});
  ASSERT_TRUE(session().press_keys(letter_z));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

TEST_F(e2e_nested_compositor, the_maximise_button_gives_full_screen_or_nothing_never_a_stretch) {
  if (!session().program_draws_title_bar()) GTEST_SKIP() << "no title bar of libdecor's";
  std::unique_ptr<sigdots_run> run;
  client_area area;
  ASSERT_TRUE(start_waiting_plot(run, area));
  const auto [x, y] = title_button(area, 1);
  session().click(x, y);
  // Whatever the compositor makes of it, once it has done so.
  std::this_thread::sleep_for(still_waiting_time);
  const auto output = settled_output();
  ASSERT_TRUE(output) << "the output does not settle";
  const rgb_image full_screen = full_screen_of(expected_plot(typical_dots));
  std::string problem;
  const bool as_window = window_picture(*output, expected_plot(typical_dots), problem).has_value();
  const bool as_full_screen =
      compare_pictures(*output, without_pointer_corner(full_screen, *output, session().scale()))
          .description.empty();
  EXPECT_TRUE(as_window || as_full_screen) << problem;
  ASSERT_TRUE(still_running_after(run->process(), 0ms));
  ASSERT_TRUE(session().press_keys(letter_z));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

// The program takes the lost connection for a close request and ends, as on
// X11, rather than running on without a window.
TEST_F(e2e_nested_compositor,
       the_compositor_s_death_during_the_wait_ends_the_program_with_exit_code_0) {
  std::unique_ptr<sigdots_run> run;
  client_area area;
  ASSERT_TRUE(start_waiting_plot(run, area));
  ASSERT_TRUE(session().kill_compositor());
  EXPECT_TRUE(ends_with(run->process(), 0, "", lost_compositor_end_limit));
}

TEST_F(e2e_nested_compositor, sigterm_during_the_wait_closes_the_window_and_reports) {
  const test_support::signal_case& sigterm = *std::ranges::find(
      test_support::every_fault_signal, SIGTERM, &test_support::signal_case::signal_number);
  std::unique_ptr<sigdots_run> run;
  client_area area;
  ASSERT_TRUE(start_waiting_plot(run, area));
  run->process().send_signal(SIGTERM);
  EXPECT_TRUE(ends_with(run->process(), sigterm.exit_code, sigterm.report));
  EXPECT_TRUE(window_gone_within(end_limit));
}

// A desktop session with Xwayland gives its programs an X display beside
// the compositor: the window goes to the compositor, which draws it sharp at
// any scale, unless there it would have no title bar (no libdecor plugin,
// and a compositor that offers no xdg-decoration or answers client_side
// through it), where the X server's window has one.
TEST_F(e2e_nested_compositor, beside_an_x_display_opens_on_wayland_unless_it_would_have_no_frame) {
  const bool frameless = !session().compositor_draws_title_bar() && !session().decorated();
  desktop_access both = session().access();
  both.environment.push_back("DISPLAY=" + session().x_display_name());
  const auto on_x_display = [] {
    const auto titles = session().x_window_titles();
    return std::ranges::find(titles, window_title_text) != titles.end();
  };
  const std::size_t titles_before = titles_given(session().protocol_log()).size();
  sigdots_run run(typical_case, both);
  if (frameless) {
    const auto deadline = std::chrono::steady_clock::now() + window_limit;
    while (!on_x_display() && std::chrono::steady_clock::now() < deadline &&
           !run.process().has_ended()) {
      std::this_thread::sleep_for(poll_interval);
    }
    EXPECT_TRUE(on_x_display()) << "no window on the X display; program "
                                << (run.process().has_ended() ? describe(run.process().end())
                                                              : "still running");
    EXPECT_EQ(titles_given(session().protocol_log()).size(), titles_before)
        << "a window was asked of the compositor as well";
  } else {
    client_area area;
    EXPECT_TRUE(shows_window(expected_plot(typical_dots), area, window_limit));
    EXPECT_FALSE(on_x_display()) << "a window on the X display as well";
  }
}

}  // namespace
}  // namespace sigdots::e2e
