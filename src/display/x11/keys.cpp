/*
 * Looks up keysyms in a flat table, finds which modifier bits mean Alt, and recognises a held
 * key's repeats from event times. The Alt search reads its key codes through the same lookup as
 * key presses, so both follow one mapping. Only the repeat check keeps state, a single release.
 */
#include "display/x11/keys.hpp"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>

namespace sigdots {
namespace {

constexpr xcb_keysym_t alt_keysyms[] = {XKB_KEY_Alt_L, XKB_KEY_Alt_R, XKB_KEY_Meta_L,
                                        XKB_KEY_Meta_R};
// Shift, Lock and Control come first among the eight modifiers.
constexpr int first_free_modifier = 3;
constexpr int modifier_count = 8;
constexpr std::uint16_t mod1_mask = 1U << first_free_modifier;

// Unused modifier slots hold key code 0, which lies below any server's first key code and so is
// never Alt.
bool is_alt_key(const x11_keyboard_map& keyboard, xcb_keycode_t code) {
  return std::ranges::find(alt_keysyms, keysym_of(keyboard, code)) != std::ranges::end(alt_keysyms);
}

}  // namespace

xcb_keysym_t keysym_of(const x11_keyboard_map& keyboard, xcb_keycode_t code) {
  // A map not yet filled has 0 keysyms per key code, and every key reads as NoSymbol.
  if (code < keyboard.first_keycode || keyboard.keysyms_per_keycode <= 0) return XKB_KEY_NoSymbol;
  // With first key code 8 and 7 keysyms each, key code 38 starts at (38 - 8) * 7 = 210.
  const std::size_t first =
      static_cast<std::size_t>(code - keyboard.first_keycode) * keyboard.keysyms_per_keycode;
  if (first >= keyboard.keysyms.size()) return XKB_KEY_NoSymbol;
  // A key with nothing on its first level but a keysym on the second is
  // that keysym's key.
  if (keyboard.keysyms[first] == XKB_KEY_NoSymbol && keyboard.keysyms_per_keycode > 1) {
    return keyboard.keysyms[first + 1];
  }
  return keyboard.keysyms[first];
}

std::uint16_t alt_modifier_mask(const x11_keyboard_map& keyboard,
                                std::span<const xcb_keycode_t> modifier_keycodes,
                                int keycodes_per_modifier) {
  std::uint16_t mask = 0;
  for (int modifier = first_free_modifier; modifier < modifier_count; ++modifier) {
    const std::size_t first = static_cast<std::size_t>(modifier) * keycodes_per_modifier;
    // A list that ends early stops the search; bits already found still count.
    if (first + keycodes_per_modifier > modifier_keycodes.size()) break;
    const auto codes = modifier_keycodes.subspan(first, keycodes_per_modifier);
    if (std::ranges::any_of(codes,
                            [&](xcb_keycode_t code) { return is_alt_key(keyboard, code); })) {
      // Several modifiers may count: Alt on Mod1 and Meta on Mod4 give 0x08 | 0x40 = 0x48.
      mask |= static_cast<std::uint16_t>(1U << modifier);
    }
  }
  return mask == 0 ? mod1_mask : mask;
}

void x11_key_repeats::released(xcb_keycode_t code, xcb_timestamp_t time) {
  last_release_ = release{code, time};
}

bool x11_key_repeats::pressed(xcb_keycode_t code, xcb_timestamp_t time) {
  // A release at 4294967295 and a press at 0 are 1 ms apart, so still a repeat.
  constexpr xcb_timestamp_t clock_tick_ms = 1;
  // The server's time wraps around; the difference is taken modulo 2^32.
  const bool repeat =
      last_release_ && last_release_->code == code && time - last_release_->time <= clock_tick_ms;
  // Any press uses up the release, whichever key it was, so one release never marks two presses as
  // repeats.
  last_release_.reset();
  return repeat;
}

}  // namespace sigdots
