#pragma once

// Which window layer serves the desktop that the program runs on.

#include <memory>

#include "display/window_layer.hpp"

namespace sigdots {

// A layer whose window system answers here; nothing when none does.
std::unique_ptr<window_layer> window_layer_of_this_desktop();

}  // namespace sigdots
