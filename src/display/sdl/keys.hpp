#pragma once

// SDL's key codes as the key rules see them.

#include <SDL_keyboard.h>

#include <cstdint>
#include <optional>

#include "display/key_identity.hpp"

namespace sigdots {

key_press sdl_key_press(const SDL_Keysym& key);

// What Windows' own message of an Enter press says of it: whether Alt was
// down, and whether Enter already was (a held key's repeat). SDL forgets
// the keys that are down when its window loses the keyboard, so a held
// Enter that reaches the window again after a full-screen switch comes to
// SDL as a new press without Alt; the message still knows better.
struct enter_message {
  bool alt_held = false;
  bool repeat = false;
  friend bool operator==(const enter_message&, const enter_message&) = default;
};

// The Enter press that a window message brings, none for any other message.
std::optional<enter_message> enter_press_message(unsigned message, std::uint64_t key,
                                                 std::int64_t flags);

}  // namespace sigdots
