#pragma once

// The window on X11, spoken to through libxcb: no SDL and no Xlib. Every
// request whose answer the window needs goes out before the first answer
// is awaited, so that over a slow link the picture is up after a handful of
// round trips: the connection's set-up, one for the answers, and one for
// the shared-memory check where memory can be shared.

#include <memory>

#include "display/window_layer.hpp"

namespace sigdots {

// The name by which SDL_VIDEODRIVER asks for X11. The program has no SDL
// on Linux; it reads the variable all the same, since those who set it to
// keep SDL programs on one window system mean this one too.
inline constexpr const char* x11_driver_name = "x11";

// A layer on a connection to the X server that DISPLAY names; nothing when
// no server answers there.
std::unique_ptr<window_layer> connect_x11_window_layer();

}  // namespace sigdots
