// Windows has one window system, SDL's "windows" driver, and none of the
// X11 and Wayland parts: what they give the SDL window stands in here, as
// from a display without either.

#include "display/desktop_video.hpp"

#include "display/wayland_window.hpp"
#include "display/x11_connection_loss.hpp"
#include "display/x11_window.hpp"

namespace sigdots {

bool start_desktop_video(video_driver_start start) { return start("windows"); }

// SDL's Windows driver works on the window's messages, each of which ends
// the wait, and keeps the screen saver off through the thread's execution
// state and by refusing the screen saver's message: only
// SDL's own periodic poll remains, every 3 s.
std::chrono::milliseconds desktop_pump_interval() { return std::chrono::milliseconds(3000); }

void choose_framebuffer_for(const char*) {}
int prepare_x11_window(SDL_Window*) { return -1; }

bool wayland_compositor_offers_a_seat() { return false; }
void fix_wayland_window_size(SDL_Window*, int, int) {}
bool runs_on_wayland() { return false; }
void before_wayland_full_screen(SDL_Window*) {}
void after_wayland_full_screen(SDL_Window*) {}
int wayland_connection_of(SDL_Window*) { return -1; }

void watch_x_connection(std::promise<bool>&) {}
void end_presentation_on_x_loss(plot_screen&, std::unique_lock<std::mutex>&) {}
void end_closing_on_x_loss() {}
bool x_connection_lost() { return false; }

}  // namespace sigdots
