#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display/pixel_enlargement.hpp"

namespace sigdots {
namespace {

// A block of 3 x 2 pixels, each of its bytes telling its pixel's x and y and
// its own place in the pixel, in rows with a spare byte at the end.
struct marked_block {
  static constexpr int width = 3;
  static constexpr int height = 2;
  int bytes_per_pixel;
  int pitch = width * bytes_per_pixel + 1;
  std::vector<std::uint8_t> bytes = make(bytes_per_pixel, pitch);

  static std::uint8_t mark(int x, int y, int byte) {
    return static_cast<std::uint8_t>(x << 6 | y << 3 | byte);
  }

  static std::vector<std::uint8_t> make(int bytes_per_pixel, int pitch) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(pitch * height), 0xee);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        for (int byte = 0; byte < bytes_per_pixel; ++byte) {
          bytes[static_cast<std::size_t>(y * pitch + x * bytes_per_pixel + byte)] =
              mark(x, y, byte);
        }
      }
    }
    return bytes;
  }
};

struct enlargement_case {
  int bytes_per_pixel;
  int scale;
};

class pixel_enlargement_test : public testing::TestWithParam<enlargement_case> {};

// Every target pixel is the source pixel at its position divided by the
// scale, and the bytes beyond the enlarged rows (the target's own spare
// bytes) are left as they were.
TEST_P(pixel_enlargement_test, makes_every_pixel_a_square_of_copies) {
  const auto [bytes_per_pixel, scale] = GetParam();
  const marked_block block{bytes_per_pixel};
  const int target_width = marked_block::width * scale;
  const int target_height = marked_block::height * scale;
  const int spare = 5;
  const int target_pitch = target_width * bytes_per_pixel + spare;
  constexpr std::uint8_t untouched = 0x55;
  std::vector<std::uint8_t> target(static_cast<std::size_t>(target_pitch * target_height),
                                   untouched);

  enlarge_pixels({block.bytes.data(), block.pitch},
                 {marked_block::width, marked_block::height, bytes_per_pixel}, scale,
                 {target.data(), target_pitch});

  for (int y = 0; y < target_height; ++y) {
    for (int x = 0; x < target_width; ++x) {
      for (int byte = 0; byte < bytes_per_pixel; ++byte) {
        ASSERT_EQ(target[static_cast<std::size_t>(y * target_pitch + x * bytes_per_pixel + byte)],
                  marked_block::mark(x / scale, y / scale, byte))
            << "pixel (" << x << ", " << y << ") byte " << byte;
      }
    }
    for (int byte = target_width * bytes_per_pixel; byte < target_pitch; ++byte) {
      ASSERT_EQ(target[static_cast<std::size_t>(y * target_pitch + byte)], untouched)
          << "row " << y << " byte " << byte;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(pixel_sizes_and_scales, pixel_enlargement_test,
                         testing::Values(enlargement_case{4, 1}, enlargement_case{4, 2},
                                         enlargement_case{4, 4}, enlargement_case{3, 3},
                                         enlargement_case{2, 2}, enlargement_case{1, 5}),
                         [](const testing::TestParamInfo<enlargement_case>& info) {
                           return std::to_string(info.param.bytes_per_pixel) + "_bytes_scale_" +
                                  std::to_string(info.param.scale);
                         });

}  // namespace
}  // namespace sigdots
