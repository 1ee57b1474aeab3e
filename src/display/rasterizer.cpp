#include "display/rasterizer.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <utility>

namespace sigdots {

namespace {

// The grid: 13 rows 30 pixels apart from row 60 down to row 420, and 20
// columns 32 pixels apart from the left edge, each spanning those rows.
constexpr int grid_rows = 13;
constexpr int grid_row_spacing = 30;
constexpr int grid_top = 60;
constexpr int grid_height = (grid_rows - 1) * grid_row_spacing;
constexpr int grid_columns = 20;
constexpr int grid_column_spacing = 32;
constexpr int grid_row_length = screen_width - 1;

// Value 0 is plotted on this row; positive values lie above it.
constexpr long double zero_value_row = 240.0L;

constexpr long double rounding_half = 0.5L;

enum outcode_bit : unsigned {
  left_bit = 1,
  right_bit = 2,
  bottom_bit = 4,
  top_bit = 8,
};

// Clipping works in 64 bits: an endpoint may be off_screen_pixel, and the
// distances from it to an edge do not fit in 32 bits.
struct line_end {
  std::int64_t x;
  std::int64_t y;
};

struct clip_edges {
  std::int64_t left;
  std::int64_t right;
  std::int64_t top;
  std::int64_t bottom;
};

// Drawing is clipped to the whole screen, and nothing is ever written
// outside it; the program has no smaller clip rectangle to set.
constexpr clip_edges screen_edges{0, screen_width - 1, 0, screen_height - 1};

unsigned outcode(const line_end& point) {
  unsigned code = 0;
  if (point.x < screen_edges.left) code |= left_bit;
  if (point.x > screen_edges.right) code |= right_bit;
  if (point.y > screen_edges.bottom) code |= bottom_bit;
  if (point.y < screen_edges.top) code |= top_bit;
  return code;
}

// Conversion to an integer truncates toward zero. Each moved coordinate lies
// between the segment's two ends, so it stays in range.
std::int64_t truncated(long double value) { return static_cast<std::int64_t>(value); }

// Cohen-Sutherland. The endpoint that is moved always becomes `first`, and the
// exchange is kept, so the line is then drawn from the clipped outer end.
bool clip_segment(line_end& first, line_end& second) {
  for (;;) {
    unsigned first_code = outcode(first);
    const unsigned second_code = outcode(second);
    if ((first_code | second_code) == 0) return true;
    if ((first_code & second_code) != 0) return false;
    if (first_code == 0) {
      std::swap(first, second);
      first_code = second_code;
    }
    // The slope follows the endpoint as truncation moves it, so it is taken
    // again on every pass.
    const long double slope = first.x == second.x
                                  ? 1.0L
                                  : static_cast<long double>(second.y - first.y) /
                                        static_cast<long double>(second.x - first.x);
    if ((first_code & left_bit) != 0) {
      first.y = truncated(first.y + slope * (screen_edges.left - first.x));
      first.x = screen_edges.left;
    } else if ((first_code & right_bit) != 0) {
      first.y = truncated(first.y + slope * (screen_edges.right - first.x));
      first.x = screen_edges.right;
    } else if ((first_code & top_bit) != 0) {
      if (first.x != second.x) first.x = truncated(first.x + (screen_edges.top - first.y) / slope);
      first.y = screen_edges.top;
    } else {
      if (first.x != second.x)
        first.x = truncated(first.x + (screen_edges.bottom - first.y) / slope);
      first.y = screen_edges.bottom;
    }
  }
}

// Bresenham from (x1, y1): at a tie the minor coordinate steps.
void draw_sloped(plot_screen& screen, int x1, int y1, int x2, int y2, colour_index colour) {
  int x = x1;
  int y = y1;
  const int x_distance = std::abs(x2 - x1);
  const int y_distance = std::abs(y2 - y1);
  const bool x_major = x_distance >= y_distance;
  int& major = x_major ? x : y;
  int& minor = x_major ? y : x;
  const int major_distance = x_major ? x_distance : y_distance;
  const int minor_distance = x_major ? y_distance : x_distance;
  const int major_step = (x_major ? x2 > x1 : y2 > y1) ? 1 : -1;
  const int minor_step = (x_major ? y2 > y1 : x2 > x1) ? 1 : -1;
  int error = 2 * minor_distance - major_distance;
  for (int n = 0; n <= major_distance; ++n) {
    screen.pixels[y][x] = colour;
    if (error >= 0) {
      minor += minor_step;
      error -= 2 * major_distance;
    }
    error += 2 * minor_distance;
    major += major_step;
  }
}

}  // namespace

std::int32_t to_pixel(float v) {
  const long double whole = std::trunc(v > 0 ? v + rounding_half : v - rounding_half);
  // Written so that NaN fails the test too, like the infinities.
  if (!(whole >= std::numeric_limits<std::int32_t>::min() &&
        whole <= std::numeric_limits<std::int32_t>::max())) {
    return off_screen_pixel;
  }
  return static_cast<std::int32_t>(whole);
}

void draw_line(plot_screen& screen, float x1, float y1, float dx, float dy, std::uint32_t colour) {
  if (!screen.is_open) return;
  const auto c = static_cast<colour_index>(colour % 256);
  // The far end is rounded from its own plot position, not assembled from two
  // rounded parts.
  const auto x2 = static_cast<float>(static_cast<long double>(x1) + dx);
  const auto y2 = static_cast<float>(static_cast<long double>(y1) + dy);
  line_end first{to_pixel(x1), to_pixel(y1)};
  line_end second{to_pixel(x2), to_pixel(y2)};
  if (!clip_segment(first, second)) return;

  // On the screen every coordinate fits in an int.
  const auto first_x = static_cast<int>(first.x);
  const auto first_y = static_cast<int>(first.y);
  const auto second_x = static_cast<int>(second.x);
  const auto second_y = static_cast<int>(second.y);
  const int top = std::min(first_y, second_y);
  const int bottom = std::max(first_y, second_y);

  drawing_lock lock(screen);
  if (first_x == second_x) {
    for (int y = top; y <= bottom; ++y) screen.pixels[y][first_x] = c;
  } else if (first_y == second_y) {
    screen_row& row = screen.pixels[first_y];
    std::fill(row.begin() + std::min(first_x, second_x),
              row.begin() + std::max(first_x, second_x) + 1, c);
  } else {
    draw_sloped(screen, first_x, first_y, second_x, second_y, c);
  }
  screen.mark_rows(top, bottom);
}

void draw_point(plot_screen& screen, float x, float y) {
  if (!screen.is_open) return;
  const line_end point{to_pixel(x), to_pixel(y)};
  if (outcode(point) != 0) return;
  const auto column = static_cast<int>(point.x);
  const auto row = static_cast<int>(point.y);
  drawing_lock lock(screen);
  screen.pixels[row][column] = screen.foreground;
  screen.mark_rows(row, row);
}

void draw_grid(plot_screen& screen) {
  for (int i = 0; i < grid_rows; ++i) {
    draw_line(screen, 0, grid_row_spacing * i + grid_top, grid_row_length, 0, grid_colour);
  }
  for (int i = 0; i < grid_columns; ++i) {
    draw_line(screen, grid_column_spacing * i, grid_top, 0, grid_height, grid_colour);
  }
}

void plot_samples(plot_screen& screen, float sample_count, std::span<const float> samples) {
  const auto last_index = static_cast<float>(static_cast<long double>(sample_count) - 1);
  // The counter stays a whole number below the table size, so it serves as
  // the index and the table's end bounds the loop whatever the count.
  for (float i = 0; i <= last_index && static_cast<std::size_t>(i) < samples.size();
       i = static_cast<float>(static_cast<long double>(i) + 1)) {
    const auto x = static_cast<float>(static_cast<long double>(i) / sample_count * screen_width);
    const auto y = static_cast<float>(zero_value_row - samples[static_cast<std::size_t>(i)]);
    draw_point(screen, x, y);
  }
}

}  // namespace sigdots
