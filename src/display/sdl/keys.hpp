#pragma once

// SDL's key codes as the key rules see them.

#include <SDL_keyboard.h>

#include "display/key_identity.hpp"

namespace sigdots {

key_press sdl_key_press(const SDL_Keysym& key);

}  // namespace sigdots
