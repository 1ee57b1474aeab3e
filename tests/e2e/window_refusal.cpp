// Preloaded into sigdots by the full-screen tests: SDL_CreateWindow fails
// for every window that is not to be full screen, as on a desktop that can
// give the program no window, and passes full-screen ones on to SDL's own.

#include <SDL_video.h>
#include <dlfcn.h>

extern "C" SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int width, int height,
                                        Uint32 flags) {
  if ((flags & SDL_WINDOW_FULLSCREEN) == 0) return nullptr;
  using create_window = SDL_Window* (*)(const char*, int, int, int, int, Uint32);
  const auto sdl_create_window =
      reinterpret_cast<create_window>(dlsym(RTLD_NEXT, "SDL_CreateWindow"));
  return sdl_create_window == nullptr ? nullptr
                                      : sdl_create_window(title, x, y, width, height, flags);
}
