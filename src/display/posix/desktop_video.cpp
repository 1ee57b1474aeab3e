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

// Under X11 a focus change that follows a mode change is passed on 200 ms
// late, and the screen saver is held off every 30 s.
std::chrono::milliseconds desktop_pump_interval() { return std::chrono::milliseconds(250); }

}  // namespace sigdots
