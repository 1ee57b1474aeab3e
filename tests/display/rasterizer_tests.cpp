/*
 * Checks where lines, points, the grid and sample dots land on a plot_screen, pixel by pixel, and
 * which rows they mark. The tests share one static screen, which the fixture clears before each
 * test and the tests that draw case after case clear again in between. Most expected pictures are
 * sets of pixels compared with a set gathered from the whole screen, so a missing pixel shows as
 * well as an extra one. Some drawing runs through waited_for_lock, which tells whether it needed
 * the screen's lock. Many inputs sit right at a rounding limit, where a tiny change moves a pixel
 * or drops it.
 */
#include <gtest/gtest.h>

#include <array>
#include <compare>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <ostream>
#include <set>
#include <span>
#include <vector>

#include "display/rasterizer.hpp"
#include "screen_lock_probe.hpp"

namespace sigdots {
namespace {

// Stands for input that compares false with everything, so a range check written as a rejection
// would let it through.
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

constexpr colour_index grid_blue = 1;
// The colour expected of points and sample dots. Neither call is given a colour; they use the
// screen's foreground, which is 15 after a reset.
constexpr colour_index dot_white = 15;
// The number of pixels the grid's 13 rows and 20 columns cover together.
constexpr int grid_pixel_count = 13 * 640 + 20 * 361 - 13 * 20;

// A position on the screen. The defaulted comparison orders by x and then y, which std::set needs,
// and also supplies the equality used when sets are compared.
struct pixel {
  int x;
  int y;
  auto operator<=>(const pixel&) const = default;
};

// Lets GoogleTest print a pixel, and so a whole set of them, as coordinates in a failure message.
std::ostream& operator<<(std::ostream& out, const pixel& p) {
  return out << '(' << p.x << ", " << p.y << ')';
}

using pixel_set = std::set<pixel>;

// Both ends belong to the stretch: 5 to 10 gives six pixels. With the last x below the first it is
// empty.
pixel_set row_stretch(int y, int first_x, int last_x) {
  pixel_set stretch;
  for (int x = first_x; x <= last_x; ++x) stretch.insert({x, y});
  return stretch;
}

pixel_set column_stretch(int x, int first_y, int last_y) {
  pixel_set stretch;
  for (int y = first_y; y <= last_y; ++y) stretch.insert({x, y});
  return stretch;
}

pixel_set diagonal(int last) {
  pixel_set line;
  for (int k = 0; k <= last; ++k) line.insert({k, k});
  return line;
}

// Takes its first set by value, so the caller's set stays as it is. A pixel in both sets is kept
// once, like two dots on the same spot.
pixel_set joined(pixel_set a, const pixel_set& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// Ascending and with both ends included, the same form that marked_rows returns, so the two lists
// compare directly.
std::vector<int> rows(int first, int last) {
  std::vector<int> block;
  for (int y = first; y <= last; ++y) block.push_back(y);
  return block;
}

// Works the grid out anew for each position: rows at 60, 90 and so on to 420, columns at 0, 32 and
// so on to 608. Rows run the full width while columns stay between the outer rows, so (639, 60) is
// on the grid and (639, 75) is not.
bool on_grid(int x, int y) {
  const bool in_grid_rows = y >= 60 && y <= 420;
  const bool grid_row = in_grid_rows && (y - 60) % 30 == 0;
  const bool grid_column = in_grid_rows && x % 32 == 0 && x <= 608;
  return grid_row || grid_column;
}

class rasterizer : public ::testing::Test {
 protected:
  rasterizer() { clear(); }

  // Opens the screen after the reset, since drawing does nothing while is_open is false.
  void clear() {
    screen.reset();
    screen.is_open = true;
  }

  // Finds exact matches only. A pixel set in a wrong colour goes unseen here, which is why tests
  // also count with pixels_not_background.
  pixel_set pixels_of_colour(colour_index colour) const {
    pixel_set found;
    for (int y = 0; y < screen_height; ++y) {
      for (int x = 0; x < screen_width; ++x) {
        if (screen.pixels[y][x] == colour) found.insert({x, y});
      }
    }
    return found;
  }

  int pixels_not_background() const {
    int count = 0;
    for (const screen_row& row : screen.pixels) {
      for (colour_index c : row) count += c != background_colour ? 1 : 0;
    }
    return count;
  }

  std::vector<int> marked_rows() const {
    std::vector<int> marked;
    for (int y = 0; y < screen_height; ++y) {
      if (screen.row_marks[y]) marked.push_back(y);
    }
    return marked;
  }

  void expect_untouched() {
    EXPECT_EQ(pixels_not_background(), 0);
    EXPECT_TRUE(marked_rows().empty());
  }

  // Picture: every pixel checked against the grid, with `dots` over it.
  void expect_grid_with_dots(const pixel_set& dots) {
    // The ASSERT leaves this helper at the first wrong pixel instead of reporting up to 307200 of
    // them. It does not end the calling test, which goes on with its next line.
    for (int y = 0; y < screen_height; ++y) {
      for (int x = 0; x < screen_width; ++x) {
        // Dots are looked up first because they are drawn over the grid and replace its colour.
        const colour_index expected = dots.contains({x, y}) ? dot_white
                                      : on_grid(x, y)       ? grid_blue
                                                            : background_colour;
        ASSERT_EQ(screen.pixels[y][x], expected) << "at " << pixel{x, y};
      }
    }
  }

  // Dots for a sample count over the zero-filled table, with `values` set
  // first at the indices given.
  struct indexed_value {
    // Must lie within the 10001 entries of samples; the access is not checked.
    int index;
    float value;
  };
  pixel_set plotted_dots(float sample_count, std::vector<indexed_value> values = {}) {
    // Zeroes the table and clears the screen on every call, so values and dots of an earlier case
    // cannot leak into this one. A grid drawn before the call is lost too.
    samples.fill(0);
    for (const indexed_value& v : values) samples[v.index] = v.value;
    clear();
    plot_samples(screen, sample_count, samples);
    return pixels_of_colour(dot_white);
  }

  // One screen for all tests, which therefore have to run one after another within a process. The
  // sample table below it is a plain member and starts at zero for each test.
  static plot_screen screen;
  std::array<float, 10001> samples{};
};

plot_screen rasterizer::screen;

TEST_F(rasterizer, to_pixel_rounds_half_away_from_zero_in_extended_precision) {
  // The one result for everything a 32-bit pixel cannot hold, NaN and the infinities included. The
  // cases close in on the limits: 2147483520 is the largest float below 2^31 and still converts,
  // while 2147483648 does not.
  constexpr std::int32_t off = std::numeric_limits<std::int32_t>::min();
  const struct {
    float value;
    std::int32_t expected;
  } cases[] = {
      {0.0f, 0},
      {-0.0f, 0},
      {1e-45f, 0},
      // 0.49999997 + 0.5 rounds up to 1 in single precision.
      {0.49999997f, 0},
      {0.5f, 1},
      {1.5f, 2},
      {2.5f, 3},
      {-0.4f, 0},
      {-0.5f, -1},
      {-1.5f, -2},
      {639.5f, 640},
      {479.4f, 479},
      // The half is not representable beside 2^23 + 1 in single precision.
      {8388609.0f, 8388609},
      {-8388609.0f, -8388609},
      {2147483520.0f, 2147483520},
      {-2147483520.0f, -2147483520},
      {2147483648.0f, off},
      {-2147483904.0f, off},
      {1e10f, off},
      {-1e10f, off},
      {nan_value, off},
      {infinity, off},
      {-infinity, off},
  };
  for (const auto& c : cases) {
    // Nine digits tell any two floats apart; with the default six, 0.49999997 would be printed as
    // 0.5.
    EXPECT_EQ(to_pixel(c.value), c.expected) << std::setprecision(9) << c.value;
  }
}

TEST_F(rasterizer, draw_line_sets_the_segment_and_marks_its_rows) {
  constexpr colour_index colour = 7;
  // Bottom edge at x = trunc(110 - 11 / 2) = 104; from there up to (100, 470),
  // two rows per column.
  pixel_set clipped_bottom;
  for (int k = 0; k <= 4; ++k)
    clipped_bottom.insert({{100 + k, 470 + 2 * k}, {100 + k, 471 + 2 * k}});
  // A line is given by its start and the way to its far end, so "leftwards" runs from (10, 20) to
  // (5, 20). Direction matters on a tie: between (0, 0) and (2, 1) the middle pixel is (1, 1) when
  // drawn forwards and (1, 0) when drawn backwards.
  const struct {
    const char* name;
    float x1, y1, dx, dy;
    pixel_set expected;
    std::vector<int> marks;
  } cases[] = {
      {"grid row", 0, 60, 639, 0, row_stretch(60, 0, 639), {60}},
      {"grid column", 0, 60, 0, 360, column_stretch(0, 60, 420), rows(60, 420)},
      {"leftwards", 10, 20, -5, 0, row_stretch(20, 5, 10), {20}},
      {"upwards", 3, 30, 0, -10, column_stretch(3, 20, 30), rows(20, 30)},
      {"single pixel", 5.4f, 6.6f, 0, 0, {{5, 7}}, {7}},
      // The far end is 1.0, not 0.5 and 0.5 rounded apart to 1 + 1.
      {"far end formed before rounding", 0.5f, 3, 0.5f, 0, {{1, 3}}, {3}},
      {"tie steps the minor coordinate", 0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}, {0, 1}},
      {"tie drawn backwards", 2, 1, -2, -1, {{2, 1}, {1, 0}, {0, 0}}, {0, 1}},
      {"steep", 0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}, rows(0, 3)},
      {"clipped both sides", -10, 5, 710, 0, row_stretch(5, 0, 639), {5}},
      {"clipped top and bottom", 3, -50, 0, 1000, column_stretch(3, 0, 479), rows(0, 479)},
      {"clipped through a corner", -10, -10, 20, 20, diagonal(10), rows(0, 10)},
      // Left edge at y = trunc(6/7) = 0.
      {"clipped left", -3, 0, 7, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}, rows(0, 2)},
      // Right edge at y = 1; drawn from there, so the tie steps downwards.
      {"clipped right, drawn from the edge", 637, 0, 4, 2, {{639, 1}, {638, 0}, {637, 0}}, {0, 1}},
      // Top edge at x = trunc(5 + 3 / 1.75) = 6.
      {"clipped top", 5, -3, 4, 7, {{6, 0}, {7, 1}, {8, 2}, {8, 3}, {9, 4}}, rows(0, 4)},
      {"clipped bottom", 100, 470, 10, 20, clipped_bottom, rows(470, 479)},
      {"far end at minus infinity", 100, 5, -infinity, 0, row_stretch(5, 0, 100), {5}},
      {"far end above at minus infinity", 10, 100, 0, -infinity, column_stretch(10, 0, 100),
       rows(0, 100)},
      {"far corner at minus infinity", 100, 100, -infinity, -infinity, diagonal(100), rows(0, 100)},
      // A far end beyond the 32-bit range converts to off_screen_pixel, left of the screen.
      {"far end beyond the 32-bit range", 100, 5, 1e10f, 0, row_stretch(5, 0, 100), {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    draw_line(screen, c.x1, c.y1, c.dx, c.dy, colour);
    EXPECT_EQ(pixels_of_colour(colour), c.expected);
    // With the set already matched, an equal count proves that no pixel took on another colour.
    EXPECT_EQ(pixels_not_background(), static_cast<int>(c.expected.size()));
    EXPECT_EQ(marked_rows(), c.marks);
  }
}

TEST_F(rasterizer, draw_line_wholly_off_screen_sets_nothing_and_leaves_the_lock_alone) {
  // The second case needs more than a look at the bounds: from (-10, 5) to (5, -10) both ranges
  // reach onto the screen, yet at x = 0 the line is at y = -5 and passes outside the corner.
  const struct {
    const char* name;
    float x1, y1, dx, dy;
  } cases[] = {
      {"left of the screen", -10, -10, -5, 100},  {"past the top-left corner", -10, 5, 15, -15},
      {"below and right", 700, 500, 10, 10},      {"below", 0, 480, 639, 0},
      {"start not a number", nan_value, 5, 1, 0}, {"both ends at infinity", infinity, 5, 0, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    // Another thread holds the lock during the call, so a result of false shows that the line was
    // rejected before the lock was asked for.
    EXPECT_FALSE(waited_for_lock(screen, [&] { draw_line(screen, c.x1, c.y1, c.dx, c.dy, 1); }));
    expect_untouched();
  }
}

TEST_F(rasterizer, draw_line_uses_the_low_eight_bits_of_the_colour) {
  // The colour parameter is wider than a pixel: 256 + 15 is 0x10F, of which 0x0F remains.
  const struct {
    std::uint32_t colour;
    colour_index expected;
  } cases[] = {{0x1234, 0x34}, {256 + 15, 15}, {0xFFFFFFFF, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    clear();
    draw_line(screen, 0, 0, 3, 0, c.colour);
    EXPECT_EQ(pixels_of_colour(c.expected), row_stretch(0, 0, 3));
  }
}

TEST_F(rasterizer, nothing_is_drawn_while_no_window_is_open) {
  screen.is_open = false;
  // Both calls share one probe, so a wait in either would make the result true.
  EXPECT_FALSE(waited_for_lock(screen, [&] {
    draw_line(screen, 0, 60, 639, 0, 1);
    draw_point(screen, 10, 10);
  }));
  expect_untouched();
}

TEST_F(rasterizer, drawing_takes_the_lock_and_leaves_it_free) {
  EXPECT_TRUE(waited_for_lock(screen, [&] { draw_line(screen, 0, 60, 639, 0, 1); }));
  EXPECT_TRUE(waited_for_lock(screen, [&] { draw_point(screen, 5, 5); }));
  EXPECT_EQ(screen.drawing_lock_depth, 0);
  EXPECT_TRUE(lock_is_free(screen));
  // Row 60 gives 640 pixels and the point at (5, 5) one more, so both calls still drew after
  // waiting.
  EXPECT_EQ(pixels_not_background(), 641);
}

TEST_F(rasterizer, draw_point_sets_one_pixel_in_the_foreground_colour_when_on_screen) {
  const struct {
    float x, y;
    pixel expected;
  } cases[] = {
      {0, 0, {0, 0}},
      {10.4f, 20.6f, {10, 21}},
      {5, -0.4f, {5, 0}},
      {639.4f, 479.4f, {639, 479}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.expected);
    clear();
    draw_point(screen, c.x, c.y);
    EXPECT_EQ(pixels_of_colour(dot_white), pixel_set{c.expected});
    EXPECT_EQ(pixels_not_background(), 1);
    // The braces make a list holding one row number; parentheses would make that many zeros.
    EXPECT_EQ(marked_rows(), std::vector<int>{c.expected.y});
  }
}

// The finite cases near the edges are the first to fall outside after rounding: -0.5 goes to -1,
// 639.5 to 640 and 479.5 to 480.
TEST_F(rasterizer, draw_point_off_screen_sets_nothing_and_leaves_the_lock_alone) {
  const struct {
    float x, y;
  } cases[] = {
      {-0.5f, 5},    {639.5f, 5},    {5, -0.5f}, {5, 479.5f}, {nan_value, 5},   {5, nan_value},
      {infinity, 5}, {5, -infinity}, {1e10f, 5}, {5, 1e10f},  {-1e10f, -1e10f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    clear();
    EXPECT_FALSE(waited_for_lock(screen, [&] { draw_point(screen, c.x, c.y); }));
    expect_untouched();
  }
}

TEST_F(rasterizer, grid_has_thirteen_rows_and_twenty_columns_in_blue) {
  draw_grid(screen);
  expect_grid_with_dots({});
  EXPECT_EQ(static_cast<int>(pixels_of_colour(grid_blue).size()), grid_pixel_count);
  // 13 rows of 640 and 20 columns of 361, less the 260 crossings counted twice: 8320 + 7220 - 260.
  // Written out so that it does not rest on the constant.
  EXPECT_EQ(pixels_not_background(), 15280);
  EXPECT_EQ(marked_rows(), rows(60, 420));

  // Spot checks that do not go through on_grid: rows reach the right edge, the last column ends on
  // the bottom row, and nothing lies at the right edge between rows or just outside the grid.
  EXPECT_EQ(screen.pixels[60][639], grid_blue);
  EXPECT_EQ(screen.pixels[420][608], grid_blue);
  EXPECT_EQ(screen.pixels[75][639], background_colour);
  EXPECT_EQ(screen.pixels[59][0], background_colour);
  EXPECT_EQ(screen.pixels[421][609], background_colour);
  EXPECT_EQ(screen.pixels[421][0], background_colour);
}

TEST_F(rasterizer, dots_replace_grid_pixels) {
  draw_grid(screen);
  // Twenty samples lie 640 / 20 = 32 columns apart and a zero lies in row 240, so every dot falls
  // on a grid crossing. The grid has to be drawn first for the dots to end up on top.
  plot_samples(screen, 20, samples);
  pixel_set dots;
  for (int k = 0; k < 20; ++k) dots.insert({32 * k, 240});
  expect_grid_with_dots(dots);
  EXPECT_EQ(screen.pixels[240][32], dot_white);
}

TEST_F(rasterizer, four_samples_over_the_grid) {
  samples[1] = 100;
  samples[2] = -100;
  draw_grid(screen);
  plot_samples(screen, 4, samples);
  // The dots are 640 / 4 = 160 columns apart. Positive values go up, so 100 lands in row 240 - 100
  // = 140 and -100 in row 340.
  expect_grid_with_dots({{0, 240}, {160, 140}, {320, 340}, {480, 240}});
}

TEST_F(rasterizer, plot_samples_spreads_the_dots_over_the_width) {
  // Dot i belongs in column i / sample_count * 640, rounded, for each i up to sample_count - 1.
  // With 2.5 that admits 0 and 1, and dot 1 lands at 256; with 0.6 the limit is -0.4 and not even
  // dot 0 is drawn.
  const struct {
    float sample_count;
    std::vector<int> columns;
  } cases[] = {
      {1, {0}},
      {3, {0, 213, 427}},
      {1.5f, {0}},
      {2.5f, {0, 256}},
      {3.5f, {0, 183, 366}},
      // Index 6, which the last group named, is beyond last_index 5.7.
      {6.7f, {0, 96, 191, 287, 382, 478}},
      {0.6f, {}},
      {0, {}},
      {-3, {}},
      {nan_value, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample_count);
    pixel_set expected;
    for (int x : c.columns) expected.insert({x, 240});
    EXPECT_EQ(plotted_dots(c.sample_count), expected);
  }
}

TEST_F(rasterizer, plot_samples_keeps_the_column_quotient_in_extended_precision) {
  // 3 / 153.6 * 640 is 12.499999; a quotient brought to single precision
  // first gives at least 12.5 and moves the dot to column 13.
  const pixel_set dots = plotted_dots(153.6f, {{3, 100}});
  // The value 100 lifts dot 3 to row 140, apart from the zero dots in row 240, so its column can
  // be checked on its own.
  EXPECT_TRUE(dots.contains({12, 140}));
  EXPECT_FALSE(dots.contains({13, 140}));
}

TEST_F(rasterizer, plot_samples_with_640_puts_dot_i_in_column_i) {
  std::vector<indexed_value> values;
  pixel_set expected;
  for (int i = 0; i < 640; ++i) {
    values.push_back({i, static_cast<float>(i % 200)});
    // The remainder keeps values at 199 or less, so the highest dot is in row 41 and none leaves
    // the screen.
    expected.insert({i, 240 - i % 200});
  }
  EXPECT_EQ(plotted_dots(640, values), expected);
}

TEST_F(rasterizer, plot_samples_with_1000_samples) {
  // Dot 2 lies at y = 540, below the screen; dot 3 at x = 1.92 fills column 2
  // and the dots from there on, 0.64 apart, every column up to 639.
  const pixel_set expected = joined({{0, 240}, {1, 140}}, row_stretch(240, 2, 639));
  EXPECT_EQ(plotted_dots(1000, {{1, 100}, {2, -300}}), expected);
  // Only rows that received a dot are marked: not the ones between 140 and 240, and none for the
  // dot that fell below the screen.
  EXPECT_EQ(marked_rows(), (std::vector<int>{140, 240}));
}

TEST_F(rasterizer, plot_samples_drops_the_dots_beyond_the_right_edge) {
  // The value 100 marks the last dot expected in column 639, the value 50 the
  // first one expected beyond it. The dots lie less than a column apart, so
  // the others fill row 240.
  const struct {
    // With 1280, dot 1278 lies at 639 and dot 1279 at 639.5, which rounds to 640 and is dropped.
    // With 2000 the step is 0.32, so dot 1998 at 639.36 stays and dot 1999 at 639.68 goes.
    float sample_count;
    int last_drawn;
  } cases[] = {{1279, 1278}, {1280, 1278}, {2000, 1998}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample_count);
    std::vector<indexed_value> values{{c.last_drawn, 100}};
    // With 1279 samples, dot 1278 is already the last one, so there is no dot beyond the edge to
    // mark.
    if (c.last_drawn + 1 < c.sample_count) values.push_back({c.last_drawn + 1, 50});
    EXPECT_EQ(plotted_dots(c.sample_count, values), joined({{639, 140}}, row_stretch(240, 0, 639)));
  }
}

TEST_F(rasterizer, plot_samples_places_values_by_half_away_from_zero) {
  // The row is 240 minus the value, rounded after the subtraction: 239.5 leaves 0.5 and gives row
  // 1, whereas rounding the value first would give row 0. At the edges, 240.4 leaves -0.4 and
  // still reaches row 0, but 240.5 leaves -0.5 and is dropped.
  const struct {
    float value;
    std::vector<int> rows;
  } cases[] = {
      {0, {240}},    {300, {}},        {-240, {}},     {240.4f, {0}},
      {240.5f, {}},  {-239.4f, {479}}, {-239.5f, {}},  {-0.5f, {241}},
      {239.5f, {1}}, {nan_value, {}},  {infinity, {}}, {-infinity, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    pixel_set expected;
    for (int y : c.rows) expected.insert({0, y});
    EXPECT_EQ(plotted_dots(1, {{0, c.value}}), expected);
  }
}

TEST_F(rasterizer, plot_samples_reads_no_further_than_the_table) {
  // Values beyond the table's end would show in row 140.
  const std::array<float, 10> table{0, 10, 20, 30, 100, 100, 100, 100, 100, 100};
  plot_samples(screen, 10, std::span(table).first(4));
  // The spacing of 64 comes from the count of 10, not from the four values the span holds, which
  // would put the dots 160 apart.
  EXPECT_EQ(pixels_of_colour(dot_white), (pixel_set{{0, 240}, {64, 230}, {128, 220}, {192, 210}}));

  // An infinite count puts every dot in column 0 and ends only at the table's end.
  clear();
  plot_samples(screen, infinity, std::span(table).first(3));
  EXPECT_EQ(pixels_of_colour(dot_white), (pixel_set{{0, 240}, {0, 230}, {0, 220}}));
}

}  // namespace
}  // namespace sigdots
