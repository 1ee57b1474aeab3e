// The packing of the picture into the X server's pixel formats, and the
// choice between shared memory and PutImage.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "display/picture_sampling.hpp"
#include "display/x11/picture_transfer.hpp"
#include "display/x11/pixel_format.hpp"

namespace sigdots {
namespace {

using bytes = std::vector<std::uint8_t>;

// The values are the depth, the bytes per pixel, the red, green and blue masks, and whether the
// most significant byte comes first; a seventh, left out here, marks a colour map. At depth 24 the
// fourth byte lies beyond the depth and is expected as 0, while at depth 32 it is expected as
// 0xFF.
constexpr x11_pixel_format depth_24{24, 4, 0xFF0000, 0x00FF00, 0x0000FF, false};
// An ARGB visual: the alpha byte lies outside the primaries.
constexpr x11_pixel_format depth_32{32, 4, 0xFF0000, 0x00FF00, 0x0000FF, false};
// Five, six and five bits. Brown has red 21 and green 21, so 21 << 11 is 0xA800, 21 << 5 is
// 0x02A0, and the pixel 0xAAA0 is stored as A0 AA, or as AA A0 in big-endian order.
constexpr x11_pixel_format depth_16{16, 2, 0xF800, 0x07E0, 0x001F, false};
constexpr x11_pixel_format depth_16_big_endian{16, 2, 0xF800, 0x07E0, 0x001F, true};
// Three bytes leave no padding, so the red byte comes first in memory.
constexpr x11_pixel_format depth_24_packed_big_endian{24, 3, 0xFF0000, 0x00FF00, 0x0000FF, true};
// Ten bits a primary cross the byte borders, which whole-byte packing would get wrong. Brown is
// 0x2AA << 20 plus 0x155 << 10, or 0x2AA55400, stored as 00 54 A5 2A.
constexpr x11_pixel_format depth_30{30, 4, 0x3FF00000, 0x000FFC00, 0x000003FF, false};

// Packs the whole default palette, then cuts the chosen entry down to the format's pixel size, so
// that a comparison covers just the bytes that belong to the pixel. The index must lie within the
// palette.
bytes pixel(const x11_pixel_format& format, colour_index index) {
  const x11_pixel_bytes all = pixel_bytes_of(default_palette, format);
  return {all[index].begin(), all[index].begin() + format.bytes_per_pixel};
}

struct pixel_case {
  std::string name;
  x11_pixel_format format;
  colour_index index;
  bytes expected;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// its type.
void PrintTo(const pixel_case& c, std::ostream* out) { *out << c.name; }

class x11_pixel_bytes_test : public testing::TestWithParam<pixel_case> {};

TEST_P(x11_pixel_bytes_test, hold_the_palette_colour_in_the_visual_s_bits_and_byte_order) {
  const pixel_case& c = GetParam();
  // Comparing vectors also compares their lengths, so an expected value must have exactly as many
  // bytes as the format's pixel.
  EXPECT_EQ(pixel(c.format, c.index), c.expected);
}

// Blue (0, 0, 170), brown (170, 85, 0), white; 16 bits keep each
// intensity's top bits: 170 gives 21 of 31 and 85 gives 21 of 63; 30 bits
// keep the top 10 of X's 16: 0xAAAA gives 0x2AA and 0x5555 gives 0x155.
INSTANTIATE_TEST_SUITE_P(
    formats, x11_pixel_bytes_test,
    testing::Values(pixel_case{"depth_24_blue", depth_24, 1, {0xAA, 0x00, 0x00, 0x00}},
                    pixel_case{"depth_24_brown", depth_24, 6, {0x00, 0x55, 0xAA, 0x00}},
                    pixel_case{"depth_24_white", depth_24, 15, {0xFF, 0xFF, 0xFF, 0x00}},
                    pixel_case{"depth_32_opaque", depth_32, 1, {0xAA, 0x00, 0x00, 0xFF}},
                    pixel_case{"depth_16_blue", depth_16, 1, {0x15, 0x00}},
                    pixel_case{"depth_16_brown", depth_16, 6, {0xA0, 0xAA}},
                    pixel_case{"depth_16_white", depth_16, 15, {0xFF, 0xFF}},
                    pixel_case{"depth_16_big_endian_brown", depth_16_big_endian, 6, {0xAA, 0xA0}},
                    pixel_case{"depth_30_blue", depth_30, 1, {0xAA, 0x02, 0x00, 0x00}},
                    pixel_case{"depth_30_brown", depth_30, 6, {0x00, 0x54, 0xA5, 0x2A}},
                    pixel_case{"depth_30_white", depth_30, 15, {0xFF, 0xFF, 0xFF, 0x3F}},
                    pixel_case{"three_bytes_big_endian_brown",
                               depth_24_packed_big_endian,
                               6,
                               {0xAA, 0x55, 0x00}}),
    [](const auto& info) { return info.param.name; });

TEST(x11_pixel_format, takes_true_colour_of_up_to_16_bits_a_primary_or_a_colour_map) {
  EXPECT_TRUE(can_pack_into(depth_24));
  EXPECT_TRUE(can_pack_into(depth_16));
  EXPECT_TRUE(can_pack_into(depth_24_packed_big_endian));
  EXPECT_TRUE(can_pack_into(depth_30));
  // The masks are the same zeros as in the format below; the last flag alone makes this one
  // acceptable.
  const x11_pixel_format colour_mapped{8, 1, 0, 0, 0, false, true};
  EXPECT_TRUE(can_pack_into(colour_mapped));
  const x11_pixel_format no_masks{8, 1, 0, 0, 0, false};
  EXPECT_FALSE(can_pack_into(no_masks));
  // The red mask has two runs of bits, 20 to 23 and 12 to 15, with a gap between them, so one
  // shift cannot place the intensity.
  const x11_pixel_format split_mask{24, 4, 0xF0F000, 0x000F00, 0x0000FF, false};
  EXPECT_FALSE(can_pack_into(split_mask));
  // Two bytes hold 16 bits, too few for a depth of 24.
  const x11_pixel_format too_deep{24, 2, 0xFF0000, 0x00FF00, 0x0000FF, false};
  EXPECT_FALSE(can_pack_into(too_deep));
}

// A colour map's cells, as the server handed them out, in the image's byte
// order.
TEST(x11_pixel_bytes, of_colour_cells_are_the_cells) {
  const x11_pixel_format colour_mapped{8, 1, 0, 0, 0, false, true};
  x11_pixel_values cells{};
  // The cells run from 200 to 215: each fits in a single byte, and no two are equal, so a mixed-up
  // index would show.
  for (int index = 0; index < palette_size; ++index) cells[index] = 200U + index;
  const x11_pixel_bytes pixels = pixel_bytes_of(cells, colour_mapped);
  EXPECT_EQ(pixels[0][0], 200);
  EXPECT_EQ(pixels[15][0], 215);
  // Cell 201 is 0x00C9 in 16 bits, so the big-endian order puts 201 in the second byte; the other
  // order would put it in the first.
  const x11_pixel_format big_endian_16{16, 2, 0, 0, 0, true, true};
  EXPECT_EQ(pixel_bytes_of(cells, big_endian_16)[1][1], 201);
}

class x11_row_packing : public testing::Test {
 protected:
  // Marks few pixels, each for one check: neighbours at the start of row 2, the last column of row
  // 3, and a value with high bits set in row 4, where 0x11 must come out as colour 1.
  x11_row_packing() {
    (*picture)[2][0] = 1;
    (*picture)[2][1] = 15;
    (*picture)[3][639] = 15;
    // Only the low four bits pick the colour.
    (*picture)[4][0] = 0x11;
  }

  // The picture's rows `rows` at a whole `scale`, as the image rows that
  // show them.
  bytes pack(const x11_pixel_format& format, row_range rows, int scale) const {
    // Gives the picture column for each image column. At scale 2 the list begins 0, 0, 1, 1, which
    // doubles each pixel's width.
    const std::vector<int> columns =
        nearest_source_pixels(screen_width * scale, 0, screen_width * scale, screen_width);
    std::vector<int> image_rows;
    // The last row is included, and each row is repeated `scale` times: rows {2, 2} at scale 2
    // become 2, 2.
    for (int y = rows.first; y <= rows.last; ++y) image_rows.insert(image_rows.end(), scale, y);
    // The filler 0xEE occurs in none of the expected pixels, so a byte that the packing leaves
    // unwritten, padding included, fails a comparison that covers it.
    bytes image(packed_row_size(format, screen_width * scale) * image_rows.size(), 0xEE);
    pack_rows(*picture, columns, image_rows, pixel_bytes_of(default_palette, format), format,
              image);
    return image;
  }

  // Copies out a slice for comparison. The range must lie within the image, as nothing here checks
  // it; the tests assert the image's size first.
  static bytes at(const bytes& image, std::size_t offset, std::size_t size) {
    return {image.begin() + static_cast<std::ptrdiff_t>(offset),
            image.begin() + static_cast<std::ptrdiff_t>(offset + size)};
  }

  // Value-initialised by make_unique; the tests count on untouched pixels being colour 0, which
  // packs to zero bytes.
  std::unique_ptr<screen_picture> picture = std::make_unique<screen_picture>();
};

TEST_F(x11_row_packing, writes_exactly_the_rows_asked_for_at_depth_24) {
  const bytes image = pack(depth_24, {2, 4}, 1);
  const std::size_t row = 640 * 4;
  ASSERT_EQ(image.size(), 3 * row);
  EXPECT_EQ(at(image, 0, 8), (bytes{0xAA, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}));
  EXPECT_EQ(at(image, 8, 4), (bytes{0, 0, 0, 0}));
  // The last pixel of the second image row, which is row 3, column 639 of the picture.
  EXPECT_EQ(at(image, 2 * row - 4, 4), (bytes{0xFF, 0xFF, 0xFF, 0}));
  // The third image row is picture row 4, whose 0x11 is packed as blue.
  EXPECT_EQ(at(image, 2 * row, 4), (bytes{0xAA, 0, 0, 0}));
}

TEST_F(x11_row_packing, writes_two_bytes_a_pixel_at_depth_16) {
  const bytes image = pack(depth_16, {2, 3}, 1);
  ASSERT_EQ(image.size(), 2 * 640 * 2);
  EXPECT_EQ(at(image, 0, 6), (bytes{0x15, 0x00, 0xFF, 0xFF, 0x00, 0x00}));
  EXPECT_EQ(at(image, image.size() - 2, 2), (bytes{0xFF, 0xFF}));
}

TEST_F(x11_row_packing, at_scale_2_makes_each_pixel_a_square_of_four) {
  const bytes image = pack(depth_24, {2, 2}, 2);
  const std::size_t row = 1280 * 4;
  ASSERT_EQ(image.size(), 2 * row);
  // One image row of the doubled pair: two blue pixels, then two white ones, 16 bytes in all.
  const bytes blue_white = {0xAA, 0, 0, 0, 0xAA, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0};
  EXPECT_EQ(at(image, 0, 16), blue_white);
  // The second image row repeats the first, which makes the squares as high as they are wide.
  EXPECT_EQ(at(image, row, 16), blue_white);
  EXPECT_EQ(at(image, 16, 4), (bytes{0, 0, 0, 0}));
}

struct display_case {
  std::string name;
  std::string display_name;
  bool local;
};

void PrintTo(const display_case& c, std::ostream* out) { *out << c.name; }

class x11_display_locality : public testing::TestWithParam<display_case> {};

TEST_P(x11_display_locality, is_a_socket_of_this_machine_s_file_system_or_not) {
  EXPECT_EQ(is_local_display(GetParam().display_name), GetParam().local);
}

// A display counts as local when its name has no host, has `unix` as host or protocol, or is a
// socket's path. A `localhost` name does not, since a forwarded display looks just like that while
// its server runs on another machine.
INSTANTIATE_TEST_SUITE_P(names, x11_display_locality,
                         testing::Values(display_case{"number", ":0", true},
                                         display_case{"number_and_screen", ":1.0", true},
                                         display_case{"unix_host", "unix:0", true},
                                         display_case{"unix_protocol", "unix/:2", true},
                                         display_case{"socket_path", "/tmp/.X11-unix/X0", true},
                                         display_case{"ssh_forwarding", "localhost:10.0", false},
                                         display_case{"remote_host", "plotter.example:0", false},
                                         display_case{"tcp_protocol", "tcp/localhost:0", false},
                                         display_case{"ipv6_address", "[::1]:0", false},
                                         display_case{"empty", "", false}),
                         [](const auto& info) { return info.param.name; });

TEST(x11_picture_transfer, shares_memory_only_with_a_local_server_that_offers_and_accepts_it) {
  EXPECT_TRUE(may_share_memory(":0", true));
  EXPECT_FALSE(may_share_memory(":0", false));
  // The server's offer does not help here: the name alone rules sharing out.
  EXPECT_FALSE(may_share_memory("localhost:10.0", true));
  // Shared memory needs both flags; with the second or both of them false, the picture goes
  // through PutImage.
  EXPECT_EQ(picture_transfer_for(true, true), x11_picture_transfer::shared_memory);
  EXPECT_EQ(picture_transfer_for(true, false), x11_picture_transfer::put_image);
  EXPECT_EQ(picture_transfer_for(false, false), x11_picture_transfer::put_image);
}

}  // namespace
}  // namespace sigdots
