#include "display/sdl/wayland.hpp"

#include <wayland-client.h>

#include <cstdint>
#include <string_view>

#include "display/sdl/window_system.hpp"

namespace sigdots {
namespace {

void note_global(void* seat_found, wl_registry*, std::uint32_t, const char* interface,
                 std::uint32_t) {
  if (std::string_view(interface) == wl_seat_interface.name) {
    *static_cast<bool*>(seat_found) = true;
  }
}

void ignore_removed_global(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener global_listener{note_global, ignore_removed_global};

}  // namespace

// One look at the compositor's list of globals, on a connection of its own.
bool wayland_compositor_offers_a_seat() {
  wl_display* const display = wl_display_connect(nullptr);
  if (display == nullptr) return false;
  bool seat_found = false;
  wl_registry* const registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &global_listener, &seat_found);
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return answered && seat_found;
}

bool runs_on_wayland() {
  const char* const driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::string_view(driver) == wayland_video_driver;
}

// SDL tells Wayland a window's smallest and largest sizes only when the
// window is resizable, and a window that cannot be resized has no fixed
// size there at all. Resizable between one smallest and one largest size,
// it can be neither larger nor smaller; full screen lifts both limits. The
// limits come after the switch to resizable: where libdecor draws the title
// bar, that switch puts back the limits libdecor kept from before (128x80
// and none), which the compositor would then offer to a drag of the border.
// The compositor learns of them only once the window is shown, and decides
// how to place it when the first picture arrives.
void fix_wayland_window_size(SDL_Window* window, int width, int height) {
  if (!runs_on_wayland()) return;
  SDL_SetWindowResizable(window, SDL_TRUE);
  SDL_SetWindowMinimumSize(window, width, height);
  SDL_SetWindowMaximumSize(window, width, height);
}

// In full screen libdecor only hides the title bar's surfaces. weston gives
// the keyboard to the surface that was clicked, the title bar's too, and
// takes it from a hidden one to give it to nobody; from a surface that is
// destroyed it goes back to the window's own. A window without its border
// has no title bar surfaces at all. Where the window itself has the
// keyboard, as after a click into it or under a compositor that draws the
// title bar itself, the border stays.
void before_wayland_full_screen(SDL_Window* window) {
  if (!runs_on_wayland() || SDL_GetKeyboardFocus() == window) return;
  SDL_SetWindowBordered(window, SDL_FALSE);
}

void after_wayland_full_screen(SDL_Window* window) {
  if (runs_on_wayland()) SDL_SetWindowBordered(window, SDL_TRUE);
}

int wayland_connection_of(SDL_Window* window) {
  const auto wayland = window_system_of(window, SDL_SYSWM_WAYLAND);
  return wayland ? wl_display_get_fd(wayland->info.wl.display) : -1;
}

}  // namespace sigdots
