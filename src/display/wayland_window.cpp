#include "display/wayland_window.hpp"

#include <string_view>

namespace sigdots {

// SDL tells Wayland a window's smallest and largest sizes only when the
// window is resizable, and a window that cannot be resized has no fixed
// size there at all. Resizable between one smallest and one largest size,
// it can be neither larger nor smaller; full screen lifts both limits. The
// compositor learns of them only once the window is shown, and decides how
// to place it when the first picture arrives.
void fix_wayland_window_size(SDL_Window* window, int width, int height) {
  if (std::string_view(SDL_GetCurrentVideoDriver()) != wayland_video_driver) return;
  SDL_SetWindowMinimumSize(window, width, height);
  SDL_SetWindowMaximumSize(window, width, height);
  SDL_SetWindowResizable(window, SDL_TRUE);
}

}  // namespace sigdots
