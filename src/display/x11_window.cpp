#include "display/x11_window.hpp"

#include <X11/Xlib.h>

#include <string_view>

#include "display/window_system.hpp"

namespace sigdots {

void choose_framebuffer_for(const char* driver) {
  // SDL's alternative streams the window surface through a GL texture, on a
  // display without a GPU a software renderer: under Xvfb about 2 ms per
  // whole picture against 0.3 ms, and 0.8 ms against 0.04 ms for a single
  // row. Wayland has no direct way at all: there the texture is the surface.
  if (std::string_view(driver) == x11_video_driver) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  } else {
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  }
}

int prepare_x11_window(SDL_Window* window) {
  const auto x11 = window_system_of(window, SDL_SYSWM_X11);
  if (!x11) return -1;
  Display* const x_display = x11->info.x11.display;
  // The X server keeps no content for a window: whatever it shows of it
  // before the first picture arrives, or of a part uncovered or added by a
  // size change before it is painted again, is the window's background. SDL
  // sets none, and then the desktop behind shows through. Black is also the
  // cleared picture, so the first pass is the first drawing the window needs.
  XSetWindowBackground(x_display, x11->info.x11.window,
                       BlackPixel(x_display, DefaultScreen(x_display)));
  return ConnectionNumber(x_display);
}

}  // namespace sigdots
