#include "display/sdl/desktop_video.hpp"

#include <cstdlib>

#include "display/sdl/wayland.hpp"

namespace sigdots {

// An X server has been tried before SDL is (presentation.cpp), so SDL
// serves Wayland where a compositor is named.
bool start_desktop_video(video_driver_start start) {
  return std::getenv("WAYLAND_DISPLAY") != nullptr && start(wayland_video_driver);
}

// SDL does part of its work on a clock rather than on the display's input:
// a focus change that follows a mode change is passed on 200 ms late, and
// the screen saver is held off every 30 s.
std::chrono::milliseconds desktop_pump_interval() { return std::chrono::milliseconds(250); }

}  // namespace sigdots
