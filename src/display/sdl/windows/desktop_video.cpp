// Windows has one window system, served by SDL's "windows" driver.

#include "display/sdl/desktop_video.hpp"

namespace sigdots {

bool start_desktop_video(video_driver_start start) { return start("windows"); }

}  // namespace sigdots
