#pragma once

// What only Wayland needs of the plot window. A Wayland client cannot place
// its window: where it appears, "about centred" or not, is the compositor's
// call.

#include <SDL.h>

namespace sigdots {

inline constexpr const char* wayland_video_driver = "wayland";

// Once the window is shown, before its first picture: under Wayland it asks the compositor for a
// fixed size, so that a tiling compositor floats it at 640x480 instead of stretching it over the
// output. Does nothing under another window system.
void fix_wayland_window_size(SDL_Window* window, int width, int height);

}  // namespace sigdots
