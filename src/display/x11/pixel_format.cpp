/*
 * Turns palette colours, or the cells of a colour map, into ready pixel bytes for each colour
 * index, and packs picture rows by copying those bytes. Masks and byte order are dealt with once,
 * when that table is built, so packing costs a lookup and a small copy per pixel. can_pack_into()
 * sets the limits that the rest relies on: 1 to 4 bytes a pixel, and primaries of adjoining bits,
 * at most 16 each.
 */
#include "display/x11/pixel_format.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace sigdots {
namespace {

constexpr int bits_per_byte = 8;
constexpr int x11_intensity_bits = 16;
// Multiplying by 0x101 writes the byte into both halves, so 0xFF becomes 0xFFFF and full
// brightness stays full in a primary of any width.
constexpr std::uint16_t intensity_repeat = 0x101;
// Works as a mask only while palette_size is a power of two.
constexpr int colour_mask = palette_size - 1;

// The intensity's top bits, placed where `mask` says.
std::uint32_t place(std::uint8_t intensity, std::uint32_t mask) {
  // The mask must not be empty, as the shift would then be 32. With mask 0xF800 and intensity
  // 0xAA, 0xAAAA >> 11 is 0x15, which lands as 0xA800.
  const int width = std::popcount(mask);
  const int shift = std::countr_zero(mask);
  return (static_cast<std::uint32_t>(x11_intensity(intensity)) >> (x11_intensity_bits - width))
         << shift;
}

// Shifting a 32-bit one by 32 is undefined, so the full depth has its own case.
std::uint32_t depth_mask(int depth) { return depth >= 32 ? 0xFFFFFFFFU : (1U << depth) - 1U; }

}  // namespace

std::uint16_t x11_intensity(std::uint8_t intensity) {
  return static_cast<std::uint16_t>(intensity * intensity_repeat);
}

bool can_pack_into(const x11_pixel_format& format) {
  const auto fits = [](std::uint32_t mask) {
    // The bit count equals the span from lowest to highest bit only without gaps: 0x07E0 has 6
    // bits over 6, 0x0500 has 2 over 3.
    return mask != 0 && std::popcount(mask) <= x11_intensity_bits &&
           std::popcount(mask) == static_cast<int>(std::bit_width(mask)) - std::countr_zero(mask);
  };
  const bool sized = format.bytes_per_pixel >= 1 && format.bytes_per_pixel <= 4 &&
                     format.depth >= 1 && format.depth <= format.bytes_per_pixel * bits_per_byte;
  return sized && (format.colour_mapped ||
                   (fits(format.red_mask) && fits(format.green_mask) && fits(format.blue_mask)));
}

x11_pixel_bytes pixel_bytes_of(const palette& colours, const x11_pixel_format& format) {
  const std::uint32_t unused =
      depth_mask(format.depth) & ~(format.red_mask | format.green_mask | format.blue_mask);
  x11_pixel_values values{};
  for (int index = 0; index < palette_size; ++index) {
    const rgb& colour = colours[index];
    values[index] = place(colour.red, format.red_mask) | place(colour.green, format.green_mask) |
                    place(colour.blue, format.blue_mask) | unused;
  }
  return pixel_bytes_of(values, format);
}

x11_pixel_bytes pixel_bytes_of(const x11_pixel_values& values, const x11_pixel_format& format) {
  x11_pixel_bytes pixels{};
  for (int index = 0; index < palette_size; ++index) {
    for (int byte = 0; byte < format.bytes_per_pixel; ++byte) {
      // In a 4-byte pixel with the most significant byte first, byte 0 comes from position 3, a
      // shift of 24.
      const int position =
          format.most_significant_byte_first ? format.bytes_per_pixel - 1 - byte : byte;
      pixels[index][byte] = static_cast<std::uint8_t>(values[index] >> (position * bits_per_byte));
    }
  }
  return pixels;
}

std::size_t packed_row_size(const x11_pixel_format& format, int width) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(format.bytes_per_pixel);
}

namespace {

// One image row of a picture row, the pixel size known to the compiler.
template <std::size_t pixel_size>
void pack_row(const screen_row& row, std::span<const int> columns, const x11_pixel_bytes& pixels,
              std::uint8_t* target) {
  for (const int column : columns) {
    // The mask keeps any index of the picture inside the pixel table.
    std::memcpy(target, pixels[row[static_cast<std::size_t>(column)] & colour_mask].data(),
                pixel_size);
    target += pixel_size;
  }
}

void pack_row(const screen_row& row, std::span<const int> columns, const x11_pixel_bytes& pixels,
              int pixel_size, std::uint8_t* target) {
  switch (pixel_size) {
    case 1:
      pack_row<1>(row, columns, pixels, target);
      break;
    case 2:
      pack_row<2>(row, columns, pixels, target);
      break;
    case 3:
      pack_row<3>(row, columns, pixels, target);
      break;
    default:
      pack_row<4>(row, columns, pixels, target);
      break;
  }
}

}  // namespace

// Image rows that show the same picture row as the one before copy it.
void pack_rows(const screen_picture& picture, std::span<const int> columns,
               std::span<const int> rows, const x11_pixel_bytes& pixels,
               const x11_pixel_format& format, std::span<std::uint8_t> image) {
  const std::size_t row_size = packed_row_size(format, static_cast<int>(columns.size()));
  std::uint8_t* target = image.data();
  for (std::size_t index = 0; index < rows.size(); ++index, target += row_size) {
    // The copy reads the image row just written, so the rows have to be filled from the top down.
    if (index > 0 && rows[index] == rows[index - 1]) {
      std::memcpy(target, target - row_size, row_size);
    } else {
      pack_row(picture[static_cast<std::size_t>(rows[index])], columns, pixels,
               format.bytes_per_pixel, target);
    }
  }
}

}  // namespace sigdots
