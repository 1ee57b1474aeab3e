#include "display/desktop_window_layer.hpp"

#include <cstdlib>
#include <string_view>

#include "display/sdl/window.hpp"
#include "display/x11/window.hpp"

namespace sigdots {

// The program speaks X11 itself wherever an X server answers; SDL serves
// the rest (Wayland). SDL_VIDEODRIVER keeps its meaning for those who set
// it: "x11" asks for an X server alone, any other driver for SDL even where
// an X server would answer; set but empty, it counts as unset.
std::unique_ptr<window_layer> window_layer_of_this_desktop() {
  const char* const set = std::getenv("SDL_VIDEODRIVER");
  const std::string_view driver = set == nullptr ? "" : set;
  if (driver.empty() || driver == x11_driver_name) {
    if (std::unique_ptr<window_layer> x11 = connect_x11_window_layer()) return x11;
    if (!driver.empty()) return nullptr;
  }
  return make_sdl_window_layer();
}

}  // namespace sigdots
