// The desktop's scale from the root's resources, the window's size at it,
// and where the picture goes in a window of any size.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "display/x11/desktop_scale.hpp"

namespace sigdots {

// Kept outside the unnamed namespace below: GoogleTest finds PrintTo through the namespace of the
// argument's type, so a failed comparison prints 960x720 rather than raw bytes.
void PrintTo(const x11_picture_size& size, std::ostream* out) {
  *out << size.width << "x" << size.height;
}

namespace {

struct resource_case {
  const char* name;
  // A view into a string literal, which outlives the stored test parameters; a temporary string
  // here would leave it dangling.
  std::string_view resources;
  // Thousandths of a dot per inch, so 144.5 is 144'500 and no floating point enters the
  // comparison. Empty means that the resources give no usable value.
  std::optional<x11_dpi_thousandths> dpi;
};

void PrintTo(const resource_case& c, std::ostream* out) { *out << c.name; }

class x11_xft_dpi : public testing::TestWithParam<resource_case> {};

TEST_P(x11_xft_dpi, is_read_from_its_own_line_or_counts_as_none) {
  EXPECT_EQ(xft_dpi_in(GetParam().resources), GetParam().dpi);
}

// The limit of 960 is inclusive: 960 is read, 960.001 counts as none, as do zero and negative
// values. Each case's name becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    resources, x11_xft_dpi,
    testing::Values(
        resource_case{"alone", "Xft.dpi:\t192\n", 192'000},
        resource_case{"among_others",
                      "Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t144\nXft.rgba:\trgb\n",
                      144'000},
        resource_case{"without_a_last_newline", "Xft.dpi: 120", 120'000},
        resource_case{"spaces_around", "  Xft.dpi  :   96  \n", 96'000},
        resource_case{"a_fraction", "Xft.dpi:\t144.5\n", 144'500},
        // Past the thousandths the digits change nothing.
        resource_case{"a_long_fraction", "Xft.dpi:\t100.12345\n", 100'123},
        resource_case{"the_last_line_counts", "Xft.dpi:\t96\nXft.dpi:\t192\n", 192'000},
        resource_case{"the_largest", "Xft.dpi:\t960\n", 960'000},
        resource_case{"none", "", std::nullopt},
        resource_case{"another_program_s", "Emacs.dpi:\t192\nXft.dpix:\t192\n", std::nullopt},
        resource_case{"not_a_number", "Xft.dpi:\thigh\n", std::nullopt},
        resource_case{"a_number_and_more", "Xft.dpi:\t192dpi\n", std::nullopt},
        resource_case{"empty_value", "Xft.dpi:\n", std::nullopt},
        resource_case{"a_lone_full_stop", "Xft.dpi:\t.\n", std::nullopt},
        resource_case{"negative", "Xft.dpi:\t-96\n", std::nullopt},
        resource_case{"zero", "Xft.dpi:\t0\n", std::nullopt},
        resource_case{"above_960", "Xft.dpi:\t960.001\n", std::nullopt},
        resource_case{"far_too_long", "Xft.dpi:\t99999999999999999999999\n", std::nullopt},
        resource_case{"no_colon", "Xft.dpi 192\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The scale is the dpi over 96, applied to 640x480 each way: 144'000 gives 1.5 and so 960x720.
TEST(x11_window_size, is_the_picture_at_the_desktop_s_scale_rounded_half_away_from_zero) {
  // A desktop that names no dpi gets the same size as one at 96.
  EXPECT_EQ(window_size_at(std::nullopt), (x11_picture_size{640, 480}));
  EXPECT_EQ(window_size_at(96'000), (x11_picture_size{640, 480}));
  EXPECT_EQ(window_size_at(192'000), (x11_picture_size{1280, 960}));
  EXPECT_EQ(window_size_at(144'000), (x11_picture_size{960, 720}));
  EXPECT_EQ(window_size_at(288'000), (x11_picture_size{1920, 1440}));
  // 640 x 1.3 = 832, 480 x 1.3 = 624; 640 x 100/96 = 666.67, 480 x 100/96 = 500.
  EXPECT_EQ(window_size_at(124'800), (x11_picture_size{832, 624}));
  EXPECT_EQ(window_size_at(100'000), (x11_picture_size{667, 500}));
  // 480 x 0.3/96 = 1.5 rounds up; 640 x 0.001/96 rounds to nothing.
  EXPECT_EQ(window_size_at(300), (x11_picture_size{2, 2}));
  // Neither side falls below one pixel, even where rounding alone would give 0.
  EXPECT_EQ(window_size_at(1), (x11_picture_size{1, 1}));
}

// The arguments are the window's width and height, whether it is full screen, the window's size at
// the desktop's scale, and the largest whole scale allowed.
TEST(x11_picture_area, fills_the_desktop_s_window_and_elsewhere_takes_a_whole_scale) {
  constexpr x11_picture_size at_1_5{960, 720};
  // Only this case, the desktop's own size and not full screen, keeps the fractional scale and
  // leaves no border.
  EXPECT_EQ(picture_area_in(960, 720, false, at_1_5, 3), (x11_picture_area{0, 0, 960, 720}));
  // Full screen in a window of the same size: the largest whole scale.
  EXPECT_EQ(picture_area_in(960, 720, true, at_1_5, 3), (x11_picture_area{160, 120, 640, 480}));
  // 2560/640 is 4 but 1600/480 is only 3.33, so scale 3 fits; the margins are (2560 - 1920)/2 =
  // 320 and (1600 - 1440)/2 = 80.
  EXPECT_EQ(picture_area_in(2560, 1600, true, at_1_5, 3), (x11_picture_area{320, 80, 1920, 1440}));
  // Spread over two monitors: no more than the largest one shows whole.
  EXPECT_EQ(picture_area_in(5120, 1600, true, at_1_5, 2), (x11_picture_area{1920, 320, 1280, 960}));
  // A window manager's other size for the window: centred, whole.
  EXPECT_EQ(picture_area_in(1000, 720, false, at_1_5, 3), (x11_picture_area{180, 120, 640, 480}));
}

TEST(x11_largest_picture, holds_the_window_and_full_screen_each_way) {
  EXPECT_EQ(largest_picture({640, 480}, 1), (x11_picture_size{640, 480}));
  // Scale 2 needs only 1280x960, so the window's size decides.
  EXPECT_EQ(largest_picture({1920, 1440}, 2), (x11_picture_size{1920, 1440}));
  // Here full screen decides: scale 3 needs 1920x1440, more than the window's 960x720.
  EXPECT_EQ(largest_picture({960, 720}, 3), (x11_picture_size{1920, 1440}));
}

}  // namespace
}  // namespace sigdots
