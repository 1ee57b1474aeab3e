#include "display/desktop_video.hpp"

#include <cstdlib>

#include "display/wayland_window.hpp"
#include "display/x11_window.hpp"

namespace sigdots {

// X11 comes first, as in SDL's own order, and Wayland only where a
// compositor is named.
bool start_desktop_video(video_driver_start start) {
  if (start(x11_video_driver)) return true;
  return std::getenv("WAYLAND_DISPLAY") != nullptr && start(wayland_video_driver);
}

}  // namespace sigdots
