#pragma once

// Plot coordinates to pixels, lines and points into the screen buffer, and
// the plot itself: the grid, then one dot per sample index.

#include <climits>
#include <cstdint>
#include <span>

#include "display/screen.hpp"

namespace sigdots {

inline constexpr std::int32_t off_screen_pixel = INT32_MIN;

// Half away from zero, summed in extended precision; NaN, infinities and
// results outside the 32-bit range give off_screen_pixel.
std::int32_t to_pixel(float v);

// The segment from (x1, y1) to (x1 + dx, y1 + dy), both ends included, cut to
// the screen, in colour index `colour` modulo 256.
void draw_line(plot_screen& screen, float x1, float y1, float dx, float dy, std::uint32_t colour);

// One pixel in the default foreground colour, if it lies on the screen.
void draw_point(plot_screen& screen, float x, float y);

// 13 rows and 20 columns in the grid colour.
void draw_grid(plot_screen& screen);

// One dot per index 0, 1, ... up to sample_count - 1, spread over the width,
// value 0 on row 240. Indices beyond `samples` are never read.
void plot_samples(plot_screen& screen, float sample_count, std::span<const float> samples);

}  // namespace sigdots
