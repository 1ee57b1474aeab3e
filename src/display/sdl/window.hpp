#pragma once

// The window through SDL, where no X server answers: Wayland now, other
// window systems later. Every SDL call of the program is made here, on the
// presentation thread.

#include <memory>

#include "display/window_layer.hpp"

namespace sigdots {

std::unique_ptr<window_layer> make_sdl_window_layer();

}  // namespace sigdots
