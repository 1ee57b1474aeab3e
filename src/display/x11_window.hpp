#pragma once

// What only X11 needs of the plot window: the way its picture reaches the
// server, and a window background of its own.

#include <SDL.h>

namespace sigdots {

inline constexpr const char* x11_video_driver = "x11";

// Before video starts with `driver`: under X11 the window surface goes to
// the server directly; every other driver keeps SDL's own choice.
void choose_framebuffer_for(const char* driver);

// Once the window exists: under X11 gives it a black background and tells
// the descriptor of its X connection; -1 under another window system.
int prepare_x11_window(SDL_Window* window);

}  // namespace sigdots
