#include "display/desktop_window_layer.hpp"

#include <cstdlib>
#include <string_view>

#include "display/wayland/window.hpp"
#include "display/x11/window.hpp"

namespace sigdots {

// The program speaks to the desktop itself: X11 wherever an X server
// answers, Wayland otherwise. SDL_VIDEODRIVER keeps its meaning for those who
// set it: "x11" asks for an X server alone, "wayland" for a Wayland
// compositor alone, even where an X server would answer; set but empty, it
// counts as unset. Any other name asks for a driver that this build does not
// have, and no window opens.
std::unique_ptr<window_layer> window_layer_of_this_desktop() {
  const char* const set = std::getenv("SDL_VIDEODRIVER");
  const std::string_view driver = set == nullptr ? "" : set;
  if (driver.empty() || driver == x11_driver_name) {
    if (std::unique_ptr<window_layer> x11 = connect_x11_window_layer()) return x11;
  }
  if (driver.empty() || driver == wayland_driver_name) return connect_wayland_window_layer();
  return nullptr;
}

}  // namespace sigdots
