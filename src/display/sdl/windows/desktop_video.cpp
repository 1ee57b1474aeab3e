// Windows has one window system, served by SDL's "windows" driver, and no
// Wayland: what the Wayland part gives the SDL window stands in here, as on
// a desktop without it.

#include "display/sdl/desktop_video.hpp"

#include "display/sdl/wayland.hpp"

namespace sigdots {

bool start_desktop_video(video_driver_start start) { return start("windows"); }

// SDL's Windows driver works on the window's messages, each of which ends
// the wait, and keeps the screen saver off through the thread's execution
// state and by refusing the screen saver's message: only SDL's own periodic
// poll remains, every 3 s.
std::chrono::milliseconds desktop_pump_interval() { return std::chrono::milliseconds(3000); }

bool wayland_compositor_offers_a_seat() { return false; }
void fix_wayland_window_size(SDL_Window*, int, int) {}
bool runs_on_wayland() { return false; }
void before_wayland_full_screen(SDL_Window*) {}
void after_wayland_full_screen(SDL_Window*) {}
int wayland_connection_of(SDL_Window*) { return -1; }

}  // namespace sigdots
