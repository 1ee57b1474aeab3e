#pragma once

// What only Wayland needs of the plot window. A Wayland client cannot place
// its window: where it appears, "about centred" or not, is the compositor's
// call.

#include <SDL.h>

namespace sigdots {

inline constexpr const char* wayland_video_driver = "wayland";

// Whether the compositor that the environment names offers a seat, the
// keyboard's way in. SDL's video start crashes under a compositor without
// one, and a window that no key can reach could not be ended by one either.
bool wayland_compositor_offers_a_seat();

// Once the window is shown, before its first picture: under Wayland it asks the compositor for a
// fixed size, so that a tiling compositor floats it at 640x480 instead of stretching it over the
// output. Does nothing under another window system.
void fix_wayland_window_size(SDL_Window* window, int width, int height);

// Whether SDL's video runs on Wayland.
bool runs_on_wayland();

// Before the switch to full screen and once the window is a window again:
// under Wayland a title bar that holds the keyboard goes before the window
// fills the screen, and comes back with the window. Does nothing under
// another window system.
void before_wayland_full_screen(SDL_Window* window);
void after_wayland_full_screen(SDL_Window* window);

// The descriptor of the window's connection to its compositor; -1 under
// another window system.
int wayland_connection_of(SDL_Window* window);

}  // namespace sigdots
