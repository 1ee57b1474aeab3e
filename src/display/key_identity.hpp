#pragma once

// A key press as the key rules see it, whatever window system reported it:
// the character the key produces, if any, and the identity of the keys
// without one that the rules name. Each window layer maps its own key codes
// to this.

#include <cstdint>

namespace sigdots {

// The keys that the rules name. Every one but `other` counts; Enter, on
// its own or on the keypad, is also half of Alt+Enter. The keypad's keys
// with Num Lock off are the keys of the block they stand for.
enum class key_identity : std::uint8_t {
  other,
  enter,
  keypad_enter,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  up,
  down,
  left,
  right,
  insert,
  delete_key,
  home,
  end,
  page_up,
  page_down,
  // The keypad's 5 with Num Lock off.
  keypad_middle,
  keypad_digit,
  keypad_operator,
};

struct key_press {
  key_identity identity = key_identity::other;
  // The character the key produces without Shift or Ctrl, 0 for none.
  char32_t character = 0;
  bool alt_held = false;
  // A held key's repeat, as the window system tells it.
  bool repeat = false;
  friend bool operator==(const key_press&, const key_press&) = default;
};

}  // namespace sigdots
