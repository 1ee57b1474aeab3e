#pragma once

// What a key press in the plot window means. Decided from the key itself,
// never from text input: Return, Escape, Ctrl with a letter and the function
// keys arrive with no text at all.

#include <SDL_keycode.h>

#include <cstdint>

namespace sigdots {

enum class key_press_meaning {
  ignored,
  counts,             // ends the key wait
  full_screen_switch  // Alt+Enter; never ends the wait
};

// `key` is the key's identity in the desktop's layout, `modifiers` the
// modifier keys held with it.
key_press_meaning key_press_meaning_of(SDL_Keycode key, std::uint16_t modifiers);

}  // namespace sigdots
