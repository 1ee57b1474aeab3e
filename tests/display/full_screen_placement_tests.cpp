#include <gtest/gtest.h>

#include <ostream>

#include "display/full_screen_placement.hpp"

namespace sigdots {

void PrintTo(const picture_placement& placement, std::ostream* out) {
  *out << "scale " << placement.scale << " at (" << placement.left << ", " << placement.top << ")";
}

namespace {

struct display_case {
  int width;
  int height;
  picture_placement placement;
};

void PrintTo(const display_case& display, std::ostream* out) {
  *out << display.width << "x" << display.height;
}

class full_screen_placement_test : public testing::TestWithParam<display_case> {};

TEST_P(full_screen_placement_test, largest_whole_scale_that_fits_both_ways_centred) {
  EXPECT_EQ(full_screen_placement(GetParam().width, GetParam().height), GetParam().placement);
}

INSTANTIATE_TEST_SUITE_P(
    displays, full_screen_placement_test,
    testing::Values(
        // The window itself: the picture as it is.
        display_case{640, 480, {1, 0, 0}}, display_case{1024, 768, {1, 192, 144}},
        // The height decides: 1920 would take 3.
        display_case{1920, 1080, {2, 320, 60}}, display_case{1280, 1024, {2, 0, 32}},
        display_case{2560, 1440, {3, 320, 0}}, display_case{3840, 2160, {4, 640, 120}},
        // One pixel short of the next scale either way.
        display_case{1279, 960, {1, 319, 240}}, display_case{1280, 959, {1, 320, 239}},
        // Odd sizes: the odd column or row is a margin on the right or at
        // the bottom.
        display_case{1281, 961, {2, 0, 0}}, display_case{1367, 1091, {2, 43, 65}},
        display_case{1025, 767, {1, 192, 143}},
        // A portrait display: the width decides.
        display_case{1080, 1920, {1, 220, 720}}, display_case{1440, 2560, {2, 80, 800}},
        // Smaller than the picture: unscaled, its middle shown, the odd
        // column or row cut off on the right or at the bottom.
        display_case{600, 480, {1, -20, 0}}, display_case{640, 400, {1, 0, -40}},
        display_case{599, 479, {1, -20, 0}}, display_case{320, 240, {1, -160, -120}},
        // Wide enough for 2 but too low even for the picture.
        display_case{1920, 400, {1, 640, -40}}));

// Where no enlargement can be had, the picture stays unscaled in the middle.
TEST(centred_placement, centres_the_picture_at_the_given_scale) {
  EXPECT_EQ(centred_placement(1920, 1080, 1), (picture_placement{1, 640, 300}));
}

}  // namespace
}  // namespace sigdots
