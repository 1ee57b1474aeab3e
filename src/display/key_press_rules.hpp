#pragma once

// What a key press in the plot window means. Decided from the key itself,
// never from text input: Return, Escape, Ctrl with a letter and the function
// keys arrive with no text at all.

#include "display/key_identity.hpp"

namespace sigdots {

enum class key_press_meaning {
  ignored,
  counts,             // ends the key wait
  full_screen_switch  // Alt+Enter; never ends the wait
};

key_press_meaning key_press_meaning_of(const key_press& key);

}  // namespace sigdots
