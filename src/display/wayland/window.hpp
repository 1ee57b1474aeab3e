#pragma once

// The window on Wayland, spoken to through libwayland-client, its frame
// through libdecor: the compositor's own title bar where it offers one,
// libdecor's plugin's where it leaves that to the program. No SDL and no GL:
// the picture goes to the compositor in shared memory of the program's own.

#include <memory>

#include "display/window_layer.hpp"

namespace sigdots {

// SDL_VIDEODRIVER's name for Wayland, which this layer serves.
inline constexpr const char* wayland_driver_name = "wayland";

struct wayland_connection {
  // Nothing where no compositor answers, or one without a seat.
  std::unique_ptr<window_layer> layer;
  // Neither the compositor nor a libdecor plugin would draw the window's
  // title bar, as on GNOME without libdecor's plugin.
  bool frameless = false;
};

// A layer on a connection to the compositor that WAYLAND_DISPLAY (or
// WAYLAND_SOCKET) names, asked what it offers: one round trip. A layer that
// is not to be opened is closed all the same.
wayland_connection connect_wayland_window_layer();

}  // namespace sigdots
