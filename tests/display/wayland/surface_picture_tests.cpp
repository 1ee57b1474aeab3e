#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "display/wayland/surface_picture.hpp"

namespace sigdots {
namespace {

constexpr surface_scale whole(int scale) { return {scale * scale_denominator, false}; }

// A picture where no two neighbouring pixels share a colour, so that a block
// that took a neighbour's pixel shows.
std::unique_ptr<screen_picture> checkered_picture() {
  auto picture = std::make_unique<screen_picture>();
  for (int y = 0; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) {
      (*picture)[y][x] = static_cast<colour_index>((x + 3 * y) % palette_size);
    }
  }
  return picture;
}

struct layout_case {
  const char* name;
  int logical_width;
  int logical_height;
  surface_scale scale;
  bool full_screen;
  surface_layout expected;
};

const layout_case layout_cases[] = {
    {"window_at_scale_1", 640, 480, whole(1), false, {640, 480, 1, 0, 0, 640, 480}},
    {"window_at_scale_2", 640, 480, whole(2), false, {1280, 960, 2, 0, 0, 1280, 960}},
    {"window_at_scale_1_5", 640, 480, {180, true}, false, {960, 720, 1, 0, 0, 960, 720}},
    // The largest whole number that fits counts in physical pixels: 3 on
    // 2560 x 1440, where the logical 1280 x 720 would give 1.
    {"full_screen_at_scale_2", 1280, 720, whole(2), true, {2560, 1440, 2, 320, 0, 1920, 1440}},
    {"full_screen_at_scale_1_5", 1280, 720, {180, true}, true, {1920, 1080, 1, 320, 60, 1280, 960}},
    {"full_screen_smaller_than_the_picture",
     600,
     400,
     whole(1),
     true,
     {600, 400, 1, -20, -40, 640, 480}},
};

class surface_layout_of : public ::testing::TestWithParam<layout_case> {};

TEST_P(surface_layout_of, puts_the_picture_where_the_scale_says) {
  const layout_case& c = GetParam();
  EXPECT_EQ(layout_of(c.logical_width, c.logical_height, c.scale, c.full_screen), c.expected);
}

INSTANTIATE_TEST_SUITE_P(cases, surface_layout_of, ::testing::ValuesIn(layout_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(physical_length, rounds_a_fractional_scale_half_away_from_zero) {
  EXPECT_EQ(physical_length(641, {180, true}), 962);  // 961.5
  EXPECT_EQ(physical_length(480, {150, true}), 600);
  EXPECT_EQ(physical_length(640, whole(3)), 1920);
}

// The picture pixel whose area holds the centre of a buffer pixel.
int nearest_source(int within_picture, int picture_length, int source_length) {
  return static_cast<int>((within_picture + 0.5) * source_length / picture_length);
}

// Every buffer pixel in the picture shows the picture pixel nearest to it,
// in the picture pixel's own colour, and every other one stays black; each
// picture pixel is a block of the one or two sizes that the scale allows.
class surface_picture_drawing : public ::testing::TestWithParam<layout_case> {};

TEST_P(surface_picture_drawing, makes_each_picture_pixel_a_block_of_its_own_colour) {
  const layout_case& c = GetParam();
  const surface_layout layout =
      layout_of(c.logical_width, c.logical_height, c.scale, c.full_screen);
  const auto picture = checkered_picture();
  buffer_colours colours{};
  for (int index = 0; index < palette_size; ++index) colours[index] = 0xFF000000U | index;
  std::vector<std::uint32_t> buffer(static_cast<std::size_t>(layout.width) * layout.height, 0);
  const surface_picture drawing(layout);
  ASSERT_TRUE(drawing.draw(*picture, colours, {0, screen_height - 1}, buffer));
  std::map<int, int> block_widths;
  int wrong = 0;
  for (int y = 0; y < layout.height; ++y) {
    for (int x = 0; x < layout.width; ++x) {
      const int within_x = x - layout.left;
      const int within_y = y - layout.top;
      std::uint32_t expected = 0;
      if (within_x >= 0 && within_x < layout.picture_width && within_y >= 0 &&
          within_y < layout.picture_height) {
        const int source_x = nearest_source(within_x, layout.picture_width, screen_width);
        const int source_y = nearest_source(within_y, layout.picture_height, screen_height);
        expected = colours[(*picture)[source_y][source_x]];
        if (y == std::max(layout.top, 0)) ++block_widths[source_x];
      }
      if (buffer[static_cast<std::size_t>(y) * layout.width + x] != expected) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  const int smallest = layout.picture_width / screen_width;
  const int largest = (layout.picture_width + screen_width - 1) / screen_width;
  for (const auto& [source, width] : block_widths) {
    if (source == 0 || source == screen_width - 1) continue;  // cut off at the edges
    EXPECT_TRUE(width == smallest || width == largest) << "picture column " << source;
  }
}

TEST(surface_picture_drawing, draws_only_the_buffer_rows_of_the_picture_rows_asked_for) {
  const surface_picture drawing(layout_of(640, 480, whole(2), false));
  const auto picture = checkered_picture();
  std::vector<std::uint32_t> buffer(1280 * 960, 0);
  const auto drawn = drawing.draw(*picture, buffer_colours_of(default_palette), {10, 11}, buffer);
  EXPECT_EQ(drawn, (row_range{20, 23}));
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0U), 1280 * 960 - 4 * 1280);
}

INSTANTIATE_TEST_SUITE_P(cases, surface_picture_drawing, ::testing::ValuesIn(layout_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sigdots
