// The picture that the bare clients show: 640x480 pixels of four bytes each,
// blue, green, red and one unused, top row first, as an X server of depth 24
// holds them and as Wayland's XRGB8888 lays them out in memory on a
// little-endian machine. The benchmark scripts write the file from a capture
// of sigdots's own window, so that each bare client shows the same picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sigdots::bench {

constexpr int picture_width = 640;
constexpr int picture_height = 480;
constexpr int picture_bytes_per_pixel = 4;
constexpr std::size_t picture_stride = std::size_t{picture_width} * picture_bytes_per_pixel;
constexpr std::size_t picture_size = picture_stride * picture_height;
// Where the scripts put the picture: in the folder that the bare clients
// start in.
constexpr char picture_file_name[] = "picture.bgrx";

// The picture in the file at path, empty when the file cannot be read or
// does not hold exactly one picture.
std::vector<std::uint8_t> read_picture_file(const char* path);

}  // namespace sigdots::bench
