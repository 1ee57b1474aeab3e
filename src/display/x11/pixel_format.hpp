#pragma once

// How the X server's visual stores a pixel, and the packing of the
// picture's colour indices into it. Pure, so that each format can be tested
// without a server.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "display/screen.hpp"

namespace sigdots {

// A visual: for true colour, which bits of a pixel hold each primary; how
// many of the visual's bits there are, and how many bytes a pixel takes in
// an image, in which order. A colour-mapped visual's pixel is a cell of a
// colour map, which holds the colour.
struct x11_pixel_format {
  int depth = 0;
  int bytes_per_pixel = 0;
  std::uint32_t red_mask = 0;
  std::uint32_t green_mask = 0;
  std::uint32_t blue_mask = 0;
  bool most_significant_byte_first = false;
  bool colour_mapped = false;
};

// Formats of 1 to 4 bytes a pixel, true colour with primaries of up to 16
// bits each (a 30-bit visual's 10 among them), or colour-mapped.
bool can_pack_into(const x11_pixel_format& format);

// The pixel value that stands for each colour index.
using x11_pixel_values = std::array<std::uint32_t, palette_size>;

// The bytes of one pixel of each colour index's palette colour, in the
// image's byte order; bits of the visual outside the three primaries (the
// alpha of a 32-bit visual) set, so that the picture is opaque.
// Each primary takes the top bits of the colour's intensity, as X's 16 bits
// give it, that its mask has room for.
using x11_pixel_bytes = std::array<std::array<std::uint8_t, 4>, palette_size>;
x11_pixel_bytes pixel_bytes_of(const palette& colours, const x11_pixel_format& format);
// The bytes of given pixel values, the cells of a colour map.
x11_pixel_bytes pixel_bytes_of(const x11_pixel_values& values, const x11_pixel_format& format);

// An 8-bit intensity as X's 16 bits give it: 0xAA is 0xAAAA.
std::uint16_t x11_intensity(std::uint8_t intensity);

// Bytes of an image row `width` pixels wide.
std::size_t packed_row_size(const x11_pixel_format& format, int width);

// Packs image rows into `image`, whose rows are packed_row_size(format,
// columns.size()) apart: image row i shows the picture's row rows[i], its
// pixel x the picture's column columns[x] (picture_sampling.hpp gives both
// for a picture drawn at any size). `image` must hold rows.size() rows.
void pack_rows(const screen_picture& picture, std::span<const int> columns,
               std::span<const int> rows, const x11_pixel_bytes& pixels,
               const x11_pixel_format& format, std::span<std::uint8_t> image);

}  // namespace sigdots
