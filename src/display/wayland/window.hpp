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

// A layer on a connection to the compositor that WAYLAND_DISPLAY names;
// nothing when none answers there.
std::unique_ptr<window_layer> connect_wayland_window_layer();

}  // namespace sigdots
