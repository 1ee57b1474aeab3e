// The window's monitor on a screen of several: the pointer's, else the
// primary, else the first, and the whole screen where the server names
// none; the window centred in it; the largest scale that one monitor shows
// whole.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

#include "display/x11/monitor_choice.hpp"

namespace sigdots {

void PrintTo(const window_place& place, std::ostream* out) {
  *out << place.width << "x" << place.height << "+" << place.x << "+" << place.y;
}

namespace {

constexpr xcb_window_t root = 1;
// Two of 1920x1080 side by side, and below the right one's right half a
// 1280x1024, the primary.
constexpr std::uint16_t screen_width_px = 3840;
constexpr std::uint16_t screen_height_px = 2104;
constexpr window_place left{0, 0, 1920, 1080};
constexpr window_place right{1920, 0, 1920, 1080};
constexpr window_place below{2560, 1080, 1280, 1024};
constexpr window_place whole{0, 0, screen_width_px, screen_height_px};

struct choice_case {
  const char* name;
  std::vector<x11_monitor> monitors;
  std::optional<x11_screen_point> pointer;
  window_place chosen;
};

void PrintTo(const choice_case& choice, std::ostream* out) { *out << choice.name; }

class x11_monitor_choice : public testing::TestWithParam<choice_case> {};

TEST_P(x11_monitor_choice, picks_the_monitor_that_the_window_belongs_to) {
  const x11_screen_area area = screen_area_of(root, screen_width_px, screen_height_px,
                                              GetParam().monitors, GetParam().pointer);
  EXPECT_EQ(area.root, root);
  EXPECT_EQ(area.width, screen_width_px);
  EXPECT_EQ(area.height, screen_height_px);
  EXPECT_EQ(area.monitor, GetParam().chosen);
}

const std::vector<x11_monitor> three = {{left}, {right}, {below, true}};

INSTANTIATE_TEST_SUITE_P(
    screens, x11_monitor_choice,
    testing::Values(
        choice_case{"pointer_in_the_first", three, x11_screen_point{5, 5}, left},
        choice_case{"pointer_in_the_second", three, x11_screen_point{1920, 1079}, right},
        // The bottom-left corner of the screen is in no monitor.
        choice_case{"pointer_between_them", three, x11_screen_point{100, 2000}, below},
        choice_case{"pointer_elsewhere", three, std::nullopt, below},
        choice_case{"no_primary", {{left}, {right}}, std::nullopt, left},
        // A monitor turned off but still listed has no size.
        choice_case{"pointer_in_one_without_size",
                    {{{0, 0, 0, 0}, true}, {right}},
                    x11_screen_point{0, 0},
                    right},
        choice_case{"reaching_past_the_screen",
                    {{{-100, 1000, 4000, 2000}}},
                    std::nullopt,
                    {0, 1000, screen_width_px, 1104}},
        choice_case{"off_the_screen", {{{4000, 0, 1920, 1080}, true}, {left}}, std::nullopt, left},
        choice_case{"none_named", {}, x11_screen_point{5, 5}, whole},
        choice_case{"none_with_a_size", {{{0, 0, 0, 0}, true}}, std::nullopt, whole}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(x11_screen_area, centres_the_window_in_its_monitor_and_full_screen_covers_that_monitor) {
  const x11_screen_area area =
      screen_area_of(root, screen_width_px, screen_height_px, three, x11_screen_point{3000, 2000});
  EXPECT_EQ(area.centred_window(), (window_place{2880, 1352, 640, 480}));
  EXPECT_EQ(area.full_screen(), below);
  // A monitor smaller than the window: the window's middle in the middle.
  const std::vector<x11_monitor> small = {{{100, 100, 320, 240}}};
  EXPECT_EQ(screen_area_of(root, 640, 480, small, std::nullopt).centred_window(),
            (window_place{-60, -20, 640, 480}));
  // At the desktop's scale 1.5 the window is 960x720, centred as large.
  x11_screen_area scaled = area;
  scaled.window = {960, 720};
  EXPECT_EQ(scaled.centred_window(), (window_place{2720, 1232, 960, 720}));
}

TEST(x11_screen_area, largest_scale_is_the_one_that_the_largest_monitor_shows_whole) {
  const x11_screen_area area =
      screen_area_of(root, screen_width_px, screen_height_px, three, std::nullopt);
  // 1080 rows and 1024 both hold the picture's 480 twice; the two side by
  // side, as one, would hold it no more often.
  EXPECT_EQ(largest_monitor_scale(area, three), 2);
  const std::vector<x11_monitor> laptop_and_large = {{{0, 0, 1280, 800}, true},
                                                     {{1280, 0, 2560, 1440}}};
  EXPECT_EQ(largest_monitor_scale(screen_area_of(root, 3840, 1440, laptop_and_large, std::nullopt),
                                  laptop_and_large),
            3);
  // Without monitors, the whole screen's.
  EXPECT_EQ(largest_monitor_scale(screen_area_of(root, 2560, 1440, {}, std::nullopt), {}), 3);
}

}  // namespace
}  // namespace sigdots
