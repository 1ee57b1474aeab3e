#pragma once

// The picture in a Wayland surface's buffer. The buffer holds the surface's
// size in the output's physical pixels, so that the compositor has nothing
// to resample: at a whole-number scale through wl_surface.set_buffer_scale,
// at a fractional one through a viewport. The picture fills a window's
// buffer, each of its pixels a block of the nearest physical pixels (2 x 2
// at scale 2, blocks of 1 and 2 at 1.5); in full screen it is enlarged by the
// largest whole number that fits the output's physical pixels both ways,
// centred on black.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "display/screen.hpp"

namespace sigdots {

// The scale of the outputs that the surface is on, in 120ths as
// wp_fractional_scale_v1 gives it; a whole-number scale is a multiple of 120.
inline constexpr int scale_denominator = 120;

struct surface_scale {
  int in_120ths = scale_denominator;
  // Through a viewport, which takes any scale; otherwise a whole number.
  bool fractional = false;
  friend bool operator==(const surface_scale&, const surface_scale&) = default;
};

// A length of the surface in physical pixels; a fractional scale rounds half
// away from zero, as the compositor does.
int physical_length(int logical_length, surface_scale scale);

struct surface_layout {
  // The buffer's size in physical pixels.
  int width = screen_width;
  int height = screen_height;
  // For wl_surface.set_buffer_scale: 1 where a viewport gives the size.
  int buffer_scale = 1;
  // The picture's place and size in the buffer; its left and top are
  // negative where the buffer is smaller than the picture.
  int left = 0;
  int top = 0;
  int picture_width = screen_width;
  int picture_height = screen_height;
  friend bool operator==(const surface_layout&, const surface_layout&) = default;
};

// A surface of `logical_width` x `logical_height` at `scale`: the window, or
// the output in full screen.
surface_layout layout_of(int logical_width, int logical_height, surface_scale scale,
                         bool full_screen);

// The picture's pixels as the buffer's XRGB8888 pixels.
using buffer_colours = std::array<std::uint32_t, palette_size>;
buffer_colours buffer_colours_of(const palette& colours);

// Draws the picture's rows where the layout puts them. Each buffer pixel
// takes the picture pixel nearest to its centre. Gives the buffer's rows
// that were drawn; none where the picture's rows lie outside the buffer.
class surface_picture {
 public:
  explicit surface_picture(const surface_layout& layout);

  const surface_layout& layout() const { return layout_; }
  std::optional<row_range> draw(const screen_picture& picture, const buffer_colours& colours,
                                row_range rows, std::span<std::uint32_t> buffer) const;

 private:
  surface_layout layout_;
  // For each buffer column and row, the picture's column and row that it
  // shows; -1 outside the picture.
  std::vector<int> source_columns_;
  std::vector<int> source_rows_;
};

}  // namespace sigdots
