#pragma once

// The server's keyboard mapping, by which the window reads its keys: asked
// with the window's other questions at the open, and again whenever the
// server tells every client of a new mapping (a test's keys, a layout
// switch). It knows the connection and the set-up it is handed, never the
// window's class.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

#include "display/key_identity.hpp"
#include "display/x11/keys.hpp"

namespace sigdots {

class x11_keyboard {
 public:
  x11_keyboard(xcb_connection_t* connection, const xcb_setup_t& setup);

  // Asks for the key codes' keysyms and the modifiers' key codes, without
  // waiting for the answers, in place of any questions still out.
  void ask();
  // Waits for the answers to the questions out; where either is refused,
  // the keys are read as before. A key press takes them first, so that the
  // notices of several changes that come together cost one round trip.
  void take();

  key_press key_press_of(const xcb_key_press_event_t& key);
  void key_released(const xcb_key_release_event_t& key);

 private:
  struct questions {
    xcb_get_keyboard_mapping_cookie_t keys;
    xcb_get_modifier_mapping_cookie_t modifiers;
  };

  xcb_connection_t* const connection_;
  const xcb_keycode_t first_keycode_;
  const xcb_keycode_t last_keycode_;
  std::optional<questions> questions_;
  x11_keyboard_map map_;
  std::uint16_t alt_mask_ = 0;
  x11_key_repeats repeats_;
};

}  // namespace sigdots
