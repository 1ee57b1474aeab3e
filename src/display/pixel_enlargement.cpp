#include "display/pixel_enlargement.hpp"

#include <cstddef>
#include <cstring>

namespace sigdots {
namespace {

// The pixel size is fixed here, so that copying one pixel is one move.
template <int bytes_per_pixel>
void widen_row(const std::uint8_t* source, int width, int scale, std::uint8_t* target) {
  for (int x = 0; x < width; ++x, source += bytes_per_pixel) {
    for (int copy = 0; copy < scale; ++copy, target += bytes_per_pixel) {
      std::memcpy(target, source, bytes_per_pixel);
    }
  }
}

void widen_row(const std::uint8_t* source, pixel_block block, int scale, std::uint8_t* target) {
  switch (block.bytes_per_pixel) {
    case 1:
      widen_row<1>(source, block.width, scale, target);
      break;
    case 2:
      widen_row<2>(source, block.width, scale, target);
      break;
    case 3:
      widen_row<3>(source, block.width, scale, target);
      break;
    default:
      widen_row<4>(source, block.width, scale, target);
      break;
  }
}

}  // namespace

// Each source row is widened once into the first of its target rows, which
// the rest of its square then copy whole.
void enlarge_pixels(pixel_rows<const std::uint8_t> source, pixel_block block, int scale,
                    pixel_rows<std::uint8_t> target) {
  const auto target_row_bytes = static_cast<std::size_t>(block.width) *
                                static_cast<std::size_t>(scale) *
                                static_cast<std::size_t>(block.bytes_per_pixel);
  for (int y = 0; y < block.height; ++y) {
    const std::uint8_t* source_row = source.first + static_cast<std::ptrdiff_t>(y) * source.pitch;
    std::uint8_t* widened = target.first + static_cast<std::ptrdiff_t>(y) * scale * target.pitch;
    widen_row(source_row, block, scale, widened);
    for (int copy = 1; copy < scale; ++copy) {
      std::memcpy(widened + static_cast<std::ptrdiff_t>(copy) * target.pitch, widened,
                  target_row_bytes);
    }
  }
}

}  // namespace sigdots
