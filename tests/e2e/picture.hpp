#pragma once

// Pictures as the tests see them: 24-bit RGB images read back from the X
// server, and the plot as it must look, built here from its geometry alone so
// that a fault in the program's drawing cannot hide in the expectation.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sigdots::e2e {

struct rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const rgb&, const rgb&) = default;
};

// The three palette colours of the plot: index 0, 1 and 15.
inline constexpr rgb black{0, 0, 0};
inline constexpr rgb grid_blue{0, 0, 170};
inline constexpr rgb dot_white{255, 255, 255};

inline constexpr int plot_width = 640;
inline constexpr int plot_height = 480;

struct pixel_position {
  int x = 0;
  int y = 0;
};

class rgb_image {
 public:
  rgb_image() = default;
  rgb_image(int width, int height, rgb fill);

  int width() const { return width_; }
  int height() const { return height_; }
  rgb at(int x, int y) const { return pixels_[index(x, y)]; }
  void set(int x, int y, rgb colour) { pixels_[index(x, y)] = colour; }

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }

  int width_ = 0;
  int height_ = 0;
  std::vector<rgb> pixels_;
};

// Black, the grid in blue (rows 60, 90, ..., 420 across the width; columns 0,
// 32, ..., 608 from row 60 to 420), then `dots` in white over it.
rgb_image expected_plot(std::span<const pixel_position> dots);

// Every pixel of `picture` as a square of scale x scale pixels.
rgb_image enlarged(const rgb_image& picture, int scale);

// `picture` drawn at width x height by nearest neighbour: each pixel the
// picture's pixel nearest to its centre.
rgb_image resampled(const rgb_image& picture, int width, int height);

// `picture` in the middle of a black width x height image.
rgb_image centred_on_black(const rgb_image& picture, int width, int height);

// The width x height part of `picture` whose top-left pixel is `corner`;
// an empty image where the part does not lie within the picture.
rgb_image part_of(const rgb_image& picture, pixel_position corner, int width, int height);

struct picture_difference {
  long differing_pixels = 0;  // every pixel when the sizes differ
  std::string description;    // the sizes, or the first differing pixels
};

picture_difference compare_pictures(const rgb_image& seen, const rgb_image& expected);

// The first pixels of `seen` in a colour that `picture` does not have, as a
// compositor that blends neighbouring pixels would make; empty when there
// are none.
std::string colours_not_in(const rgb_image& seen, const rgb_image& picture);

}  // namespace sigdots::e2e
