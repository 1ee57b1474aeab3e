#include "display/desktop_window_layer.hpp"

#include "display/sdl/window.hpp"

namespace sigdots {

// Windows has one window system, and SDL serves it.
std::unique_ptr<window_layer> window_layer_of_this_desktop() { return make_sdl_window_layer(); }

}  // namespace sigdots
