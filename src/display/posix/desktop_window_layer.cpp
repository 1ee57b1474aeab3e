#include "display/desktop_window_layer.hpp"

#include <cstdlib>
#include <string_view>

#include "display/wayland/window.hpp"
#include "display/x11/window.hpp"

namespace sigdots {

// The program speaks to the desktop itself: Wayland wherever a compositor
// answers with a seat, as GTK 4 and Qt 6 choose, since under Xwayland the
// compositor enlarges an X11 window with its own smoothing; X11 otherwise,
// over `ssh -X` among others. One exception keeps a frame on the window:
// where the compositor draws no title bar and libdecor has no plugin to
// draw one, an X server that answers gets the window. SDL_VIDEODRIVER keeps
// its meaning for those who set it: "x11" asks for an X server alone,
// "wayland" for a Wayland compositor alone; set but empty, it counts as
// unset. Any other name asks for a driver that this build does not have,
// and no window opens.
std::unique_ptr<window_layer> window_layer_of_this_desktop() {
  const char* const set = std::getenv("SDL_VIDEODRIVER");
  const std::string_view driver = set == nullptr ? "" : set;
  if (driver == x11_driver_name) return connect_x11_window_layer();
  if (driver == wayland_driver_name) return std::move(connect_wayland_window_layer().layer);
  if (!driver.empty()) return nullptr;
  wayland_connection wayland = connect_wayland_window_layer();
  if (wayland.layer && !wayland.frameless) return std::move(wayland.layer);
  std::unique_ptr<window_layer> x11 = connect_x11_window_layer();
  if (!x11) return std::move(wayland.layer);
  if (wayland.layer) wayland.layer->close();
  return x11;
}

}  // namespace sigdots
