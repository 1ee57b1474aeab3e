#pragma once

// The X server's key codes: a key code stands for the keysyms of the
// server's keyboard mapping, and keysym_keys.hpp turns a keysym into the key
// press that the key rules see. A held key's repeats are told apart from
// new presses here too.

#include <xcb/xproto.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "display/key_identity.hpp"

namespace sigdots {

// The server's keyboard mapping, as GetKeyboardMapping gives it: for each
// key code from `first_keycode` on, `keysyms_per_keycode` keysyms.
struct x11_keyboard_map {
  xcb_keycode_t first_keycode = 0;
  int keysyms_per_keycode = 0;
  std::vector<xcb_keysym_t> keysyms;
};

// The keysym of a key's first level, the key without Shift; NoSymbol (0)
// for a key code the mapping does not have.
xcb_keysym_t keysym_of(const x11_keyboard_map& keyboard, xcb_keycode_t code);

// The modifier bits that Alt sets, from the key codes of each of the eight
// modifiers (GetModifierMapping: `keycodes_per_modifier` of them for Shift,
// Lock, Control, Mod1 to Mod5 in turn). Mod1, as on almost every server,
// where no modifier holds an Alt key.
std::uint16_t alt_modifier_mask(const x11_keyboard_map& keyboard,
                                std::span<const xcb_keycode_t> modifier_keycodes,
                                int keycodes_per_modifier);

// A held key repeats on the server as a release and a press of its key code,
// with no other key in between, at the same time or, where the server's
// clock ticked between the two, a millisecond apart; no hand presses a key
// again that soon after its release. Every other key event ends the pair.
class x11_key_repeats {
 public:
  void released(xcb_keycode_t code, xcb_timestamp_t time);
  // Whether this press repeats the key just released.
  bool pressed(xcb_keycode_t code, xcb_timestamp_t time);

 private:
  struct release {
    xcb_keycode_t code;
    xcb_timestamp_t time;
  };
  std::optional<release> last_release_;
};

}  // namespace sigdots
