#pragma once

// The desktop's scale on X11: the X resource Xft.dpi, which GNOME's and
// KDE's settings and xrdb users set in the root window's RESOURCE_MANAGER
// property, 96 dots per inch being scale 1. The window is the 640x480
// picture at that scale, in physical pixels. Pure, so that every resource
// text can be tested without a server.

#include <optional>
#include <string_view>

namespace sigdots {

// Xft.dpi in thousandths of a dot per inch.
using x11_dpi_thousandths = long;

inline constexpr x11_dpi_thousandths base_dpi_thousandths = 96'000;

// Xft.dpi as the resource text `resources` (lines of "name:\tvalue", as
// xrdb writes them) gives it: a decimal number of dots per inch, the last
// line that names it counting. Nothing where no line names it, where its
// value is no plain decimal number, and where it lies outside sense: at most
// 0, or above 960 (scale 10).
std::optional<x11_dpi_thousandths> xft_dpi_in(std::string_view resources);

struct x11_picture_size {
  int width;
  int height;
  friend bool operator==(const x11_picture_size&, const x11_picture_size&) = default;
};

// The window at the desktop's scale dpi / 96, rounded half away from zero
// (960 x 720 at 144), at least a pixel each way; 640 x 480 without a
// scale.
x11_picture_size window_size_at(std::optional<x11_dpi_thousandths> dpi);

// Where the picture lies in a window and how large it is drawn there.
struct x11_picture_area {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const x11_picture_area&, const x11_picture_area&) = default;
};

// The picture in a window of `width` x `height`: filling a window of the
// desktop's size `window`, by nearest neighbour at a fractional scale;
// otherwise, as in full screen, enlarged by the largest whole number that
// fits, up to `largest_scale` (what the largest monitor shows whole), and
// centred.
x11_picture_area picture_area_in(int width, int height, bool full_screen, x11_picture_size window,
                                 int largest_scale);

// The largest picture that the window shows: the window's own, or full
// screen at `largest_scale`, each way.
x11_picture_size largest_picture(x11_picture_size window, int largest_scale);

}  // namespace sigdots
