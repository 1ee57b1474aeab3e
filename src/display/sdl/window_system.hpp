#pragma once

// Which window system stands behind an SDL window, for the few things that
// only one of them needs.

#include <SDL.h>
#include <SDL_syswm.h>

#include <optional>

namespace sigdots {

// What SDL tells of the window's window system, when it is `expected`.
inline std::optional<SDL_SysWMinfo> window_system_of(SDL_Window* window, SDL_SYSWM_TYPE expected) {
  SDL_SysWMinfo info{};
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != expected) {
    return std::nullopt;
  }
  return info;
}

}  // namespace sigdots
