/*
 * Builds the images that the tests expect and explains how a captured image departs from them. A
 * plot is painted from dot positions, then can be scaled, centred or cut to match what a display
 * shows, each step returning a new image and leaving its input alone. The two checks at the end
 * turn pixel mismatches into text, which is empty when there is nothing to report. Pixel access
 * has no bounds check, so callers and loops must keep coordinates inside the image.
 */
#include "picture.hpp"

#include <algorithm>
#include <sstream>

namespace sigdots::e2e {
namespace {

constexpr int grid_top = 60;
constexpr int grid_bottom = 420;
constexpr int grid_row_spacing = 30;
constexpr int grid_column_spacing = 32;
constexpr int grid_last_column = 608;
constexpr int differences_listed = 8;

// std::to_string promotes each 8-bit channel to int and gives digits; streaming a std::uint8_t
// would write a character instead.
std::string text(rgb colour) {
  return "(" + std::to_string(colour.red) + "," + std::to_string(colour.green) + "," +
         std::to_string(colour.blue) + ")";
}

}  // namespace

rgb_image::rgb_image(int width, int height, rgb fill)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

rgb_image expected_plot(std::span<const pixel_position> dots) {
  rgb_image picture(plot_width, plot_height, black);
  for (int y = grid_top; y <= grid_bottom; y += grid_row_spacing) {
    for (int x = 0; x < plot_width; ++x) picture.set(x, y, grid_blue);
  }
  for (int x = 0; x <= grid_last_column; x += grid_column_spacing) {
    for (int y = grid_top; y <= grid_bottom; ++y) picture.set(x, y, grid_blue);
  }
  // Dots go last so that one on a grid line stays white. Each must lie within the plot: x = 640 in
  // row 0 would index the first pixel of row 1.
  for (const pixel_position dot : dots) picture.set(dot.x, dot.y, dot_white);
  return picture;
}

rgb_image enlarged(const rgb_image& picture, int scale) {
  rgb_image large(picture.width() * scale, picture.height() * scale, black);
  for (int y = 0; y < large.height(); ++y) {
    // Integer division repeats each source pixel: at scale 3, x = 3, 4 and 5 all read column 1.
    for (int x = 0; x < large.width(); ++x) large.set(x, y, picture.at(x / scale, y / scale));
  }
  return large;
}

// In floating point, apart from the program's integer arithmetic: each
// pixel's centre, (x + 1/2) / width of the way along, lands in the source
// pixel that it shows.
rgb_image resampled(const rgb_image& picture, int width, int height) {
  rgb_image sized(width, height, black);
  for (int y = 0; y < height; ++y) {
    // From 480 rows to 720, y = 2 gives 2.5 * 480 / 720 = 1.67, so row 1.
    const int source_y = static_cast<int>((y + 0.5) * picture.height() / height);
    for (int x = 0; x < width; ++x) {
      sized.set(x, y, picture.at(static_cast<int>((x + 0.5) * picture.width() / width), source_y));
    }
  }
  return sized;
}

rgb_image centred_on_black(const rgb_image& picture, int width, int height) {
  rgb_image whole(width, height, black);
  // The picture must fit, or the offsets turn negative. An odd remainder leaves the extra black
  // column on the right: 5 in 8 gives left = 1.
  const int left = (width - picture.width()) / 2;
  const int top = (height - picture.height()) / 2;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) whole.set(left + x, top + y, picture.at(x, y));
  }
  return whole;
}

rgb_image part_of(const rgb_image& picture, pixel_position corner, int width, int height) {
  if (corner.x < 0 || corner.y < 0 || corner.x + width > picture.width() ||
      corner.y + height > picture.height()) {
    return {};
  }
  rgb_image part(width, height, black);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) part.set(x, y, picture.at(corner.x + x, corner.y + y));
  }
  return part;
}

picture_difference compare_pictures(const rgb_image& seen, const rgb_image& expected) {
  std::ostringstream description;
  // Sizes must agree before the loops, which use one set of coordinates for both images.
  if (seen.width() != expected.width() || seen.height() != expected.height()) {
    description << "seen " << seen.width() << "x" << seen.height() << ", expected "
                << expected.width() << "x" << expected.height();
    return {static_cast<long>(expected.width()) * expected.height(), description.str()};
  }
  long count = 0;
  for (int y = 0; y < seen.height(); ++y) {
    for (int x = 0; x < seen.width(); ++x) {
      if (seen.at(x, y) == expected.at(x, y)) continue;
      // Only the first eight are described, but the count goes on to the total.
      if (count < differences_listed) {
        description << " (" << x << "," << y << ") is " << text(seen.at(x, y)) << " not "
                    << text(expected.at(x, y)) << ";";
      }
      ++count;
    }
  }
  if (count == 0) return {};
  return {count, std::to_string(count) + " pixels differ:" + description.str()};
}

std::string colours_not_in(const rgb_image& seen, const rgb_image& picture) {
  // Distinct colours, searched linearly, which suits a picture with few of them. Positions play no
  // part, so the two images may differ in size.
  std::vector<rgb> colours;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (std::ranges::find(colours, picture.at(x, y)) == colours.end()) {
        colours.push_back(picture.at(x, y));
      }
    }
  }
  std::ostringstream description;
  long count = 0;
  for (int y = 0; y < seen.height(); ++y) {
    for (int x = 0; x < seen.width(); ++x) {
      if (std::ranges::find(colours, seen.at(x, y)) != colours.end()) continue;
      if (count < differences_listed)
        description << " (" << x << "," << y << ") is " << text(seen.at(x, y)) << ";";
      ++count;
    }
  }
  if (count == 0) return {};
  return std::to_string(count) +
         " pixels in colours that the picture does not have:" + description.str();
}

}  // namespace sigdots::e2e
