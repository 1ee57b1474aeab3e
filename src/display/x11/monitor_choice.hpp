#pragma once

// Which part of the X screen the window belongs to. One X screen may span
// several monitors (RandR's, side by side or overlapping); the window opens
// centred in one of them, and full screen without a window manager covers
// that one, so that the picture never sits on a seam between two.

#include <xcb/xproto.h>

#include <cstdint>
#include <optional>
#include <span>

#include "display/screen.hpp"
#include "display/x11/desktop_scale.hpp"

namespace sigdots {

struct window_place {
  std::int16_t x;
  std::int16_t y;
  std::uint16_t width;
  std::uint16_t height;
  friend bool operator==(const window_place&, const window_place&) = default;
};

struct x11_monitor {
  window_place area;
  bool primary = false;
};

struct x11_screen_point {
  std::int16_t x;
  std::int16_t y;
};

// The screen the window is on: its root window, its size in pixels, the
// monitor that the window belongs to, and the window's size at the
// desktop's scale.
struct x11_screen_area {
  xcb_window_t root = XCB_NONE;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  window_place monitor{0, 0, 0, 0};
  x11_picture_size window{screen_width, screen_height};

  window_place centred_window() const;
  // What full screen covers where the window covers it itself.
  window_place full_screen() const { return monitor; }
};

// The screen with the monitor that holds `point` (the pointer as the window
// opens, the window's middle afterwards), else the primary, else the
// first, each as far as it lies on the screen; a server that names no
// monitor on the screen (no RandR 1.5, or only monitors without a size) is
// one monitor of the screen's size.
x11_screen_area screen_area_of(xcb_window_t root, std::uint16_t width, std::uint16_t height,
                               std::span<const x11_monitor> monitors,
                               std::optional<x11_screen_point> point);

// The largest scale at which one monitor (as far as it lies on the screen)
// shows the whole picture: a full-screen window as large as its monitor
// takes that monitor's scale, and one that a window manager spreads over
// several gets none that a single monitor could not show.
int largest_monitor_scale(const x11_screen_area& screen, std::span<const x11_monitor> monitors);

}  // namespace sigdots
