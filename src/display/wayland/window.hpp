#pragma once

// The window on Wayland, spoken to through libwayland-client, its frame
// through libdecor: the compositor's own title bar where it answers that it
// draws one, libdecor's plugin's where it leaves that to the program. No
// SDL and no GL: the picture goes to the compositor in shared memory of the
// program's own.

#include <memory>

#include "display/window_layer.hpp"

namespace sigdots {

// The name by which SDL_VIDEODRIVER asks for Wayland. The program has no
// SDL on Linux; it reads the variable all the same, since those who set it
// to keep SDL programs on one window system mean this one too.
inline constexpr const char* wayland_driver_name = "wayland";

struct wayland_connection {
  // Nothing where no compositor answers, or one without a seat.
  std::unique_ptr<window_layer> layer;
  // Neither the compositor nor a libdecor plugin would draw the window's
  // title bar, as on GNOME, or KWin with its own title bars off, without
  // libdecor's plugin.
  bool frameless = false;
};

// A layer on a connection to the compositor that WAYLAND_DISPLAY (or
// WAYLAND_SOCKET) names, asked what it offers: one round trip, and where no
// libdecor plugin is installed, whether it draws title bars. A layer that
// is not to be opened is closed all the same.
wayland_connection connect_wayland_window_layer();

}  // namespace sigdots
