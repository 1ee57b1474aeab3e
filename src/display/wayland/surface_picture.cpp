/*
 * Turns a surface's logical size and scale into a buffer layout, and copies palette-indexed rows
 * into that buffer as 32-bit pixels. The layout fixes the lookup tables that a surface_picture
 * builds once; draw only reads them, so a new layout needs a new object. Colours are converted
 * apart from the layout, so a palette change leaves the tables as they are.
 */
#include "display/wayland/surface_picture.hpp"

#include "display/full_screen_placement.hpp"
#include "display/picture_sampling.hpp"

namespace sigdots {
namespace {

constexpr std::uint32_t opaque = 0xFF000000;
// Keeps an index within the palette, which works only while palette_size is a power of two.
constexpr int colour_mask = palette_size - 1;

}  // namespace

int physical_length(int logical_length, surface_scale scale) {
  return scaled_length(logical_length, scale.in_120ths, scale_denominator);
}

surface_layout layout_of(int logical_width, int logical_height, surface_scale scale,
                         bool full_screen) {
  surface_layout layout;
  layout.width = physical_length(logical_width, scale);
  layout.height = physical_length(logical_height, scale);
  // A whole-number scale is a multiple of 120, so the division is exact: 240 gives 2.
  layout.buffer_scale = scale.fractional ? 1 : scale.in_120ths / scale_denominator;
  if (full_screen) {
    const picture_placement placement = full_screen_placement(layout.width, layout.height);
    layout.left = placement.left;
    layout.top = placement.top;
    // A 640x480 picture on 1920x1080 is doubled to 1280x960, with margins of 320 and 60.
    layout.picture_width = screen_width * placement.scale;
    layout.picture_height = screen_height * placement.scale;
  } else {
    layout.picture_width = layout.width;
    layout.picture_height = layout.height;
  }
  return layout;
}

buffer_colours buffer_colours_of(const palette& colours) {
  buffer_colours pixels{};
  for (int index = 0; index < palette_size; ++index) {
    const rgb& colour = colours[index];
    pixels[index] = opaque | static_cast<std::uint32_t>(colour.red) << 16 |
                    static_cast<std::uint32_t>(colour.green) << 8 | colour.blue;
  }
  return pixels;
}

surface_picture::surface_picture(const surface_layout& layout)
    : layout_(layout),
      source_columns_(
          nearest_source_pixels(layout.width, layout.left, layout.picture_width, screen_width)),
      source_rows_(
          nearest_source_pixels(layout.height, layout.top, layout.picture_height, screen_height)) {}

std::optional<row_range> surface_picture::draw(const screen_picture& picture,
                                               const buffer_colours& colours, row_range rows,
                                               std::span<std::uint32_t> buffer) const {
  // A span shorter than the layout is left untouched, since the loops below index it unchecked.
  if (buffer.size() < static_cast<std::size_t>(layout_.width) * layout_.height) return std::nullopt;
  std::optional<row_range> drawn;
  for (int target_row = 0; target_row < layout_.height; ++target_row) {
    const int source_row = source_rows_[static_cast<std::size_t>(target_row)];
    // Both ends of the range count: at scale 2 in a window, rows 10 to 11 reach buffer rows 20 to
    // 23.
    if (source_row < rows.first || source_row > rows.last) continue;
    const screen_row& row = picture[static_cast<std::size_t>(source_row)];
    std::uint32_t* const target =
        buffer.data() + static_cast<std::size_t>(target_row) * layout_.width;
    for (int column = 0; column < layout_.width; ++column) {
      const int source_column = source_columns_[static_cast<std::size_t>(column)];
      // The margins keep the black that the buffer was created with.
      if (source_column == outside_picture) continue;
      target[column] = colours[row[static_cast<std::size_t>(source_column)] & colour_mask];
    }
    if (!drawn) drawn = row_range{target_row, target_row};
    drawn->last = target_row;
  }
  return drawn;
}

}  // namespace sigdots
