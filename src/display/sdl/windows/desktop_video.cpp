// Windows has one window system, served by SDL's "windows" driver.

#include "display/sdl/desktop_video.hpp"

namespace sigdots {

bool start_desktop_video(video_driver_start start) { return start("windows"); }

// SDL's Windows driver works on the window's messages, each of which ends
// the wait, and keeps the screen saver off through the thread's execution
// state and by refusing the screen saver's message: only SDL's own periodic
// poll remains, every 3 s.
std::chrono::milliseconds desktop_pump_interval() { return std::chrono::milliseconds(3000); }

}  // namespace sigdots
