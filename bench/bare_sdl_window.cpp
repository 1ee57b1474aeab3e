// The least that any program showing a picture through SDL must do: start
// SDL's video, open a 640x480 window, fill its surface with a grid and send
// it to the display once, then wait to be ended. first_picture.sh times it
// beside sigdots, as the share of the first-picture time that belongs to
// SDL, the X server and the window manager rather than to sigdots.
//
// Usage: bare_sdl_window (its window's title is bare_sdl_window)

#include <SDL.h>

#include <cstdint>

namespace {

constexpr int width = 640;
constexpr int height = 480;
constexpr int grid_columns = 32;
constexpr int grid_rows = 40;
constexpr std::uint8_t grid_blue = 170;
constexpr Uint32 poll_pause_ms = 10;

}  // namespace

int main() {
  // The same start as sigdots's own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* const window = SDL_CreateWindow("bare_sdl_window", SDL_WINDOWPOS_CENTERED,
                                              SDL_WINDOWPOS_CENTERED, width, height, 0);
  SDL_Surface* const surface = window == nullptr ? nullptr : SDL_GetWindowSurface(window);
  if (surface == nullptr) return 1;
  const Uint32 blue = SDL_MapRGB(surface->format, 0, 0, grid_blue);
  for (int y = 0; y < height; ++y) {
    auto* const row = reinterpret_cast<Uint32*>(static_cast<char*>(surface->pixels) +
                                                static_cast<std::ptrdiff_t>(y) * surface->pitch);
    for (int x = 0; x < width; ++x) row[x] = x % grid_columns == 0 || y % grid_rows == 0 ? blue : 0;
  }
  SDL_UpdateWindowSurface(window);
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
      if (event.type == SDL_QUIT) return 0;
    }
    SDL_Delay(poll_pause_ms);
  }
}
