#pragma once

// The window through SDL, on Windows. Every SDL call of the program is made
// here, on the presentation thread.

#include <memory>

#include "display/window_layer.hpp"

namespace sigdots {

std::unique_ptr<window_layer> make_sdl_window_layer();

}  // namespace sigdots
