#pragma once

// Nearest-neighbour enlargement by a whole number: every pixel of a block of
// rows becomes a square of scale x scale copies of itself. A pixel is copied
// as a unit of 1 to 4 bytes, whatever its format, so the block is enlarged
// after its colour indices have become the display's colours.

#include <cstdint>

namespace sigdots {

// Rows of pixels in memory: the first byte of the top row, and the distance
// in bytes from one row to the next.
template <typename byte>
struct pixel_rows {
  byte* first;
  int pitch;
};

struct pixel_block {
  int width;
  int height;
  int bytes_per_pixel;
};

// Writes `block` from `source`, enlarged by `scale`, to `target`, which holds
// block.width * scale pixels by block.height * scale rows.
void enlarge_pixels(pixel_rows<const std::uint8_t> source, pixel_block block, int scale,
                    pixel_rows<std::uint8_t> target);

}  // namespace sigdots
