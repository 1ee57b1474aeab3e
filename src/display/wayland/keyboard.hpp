#pragma once

// The seat's keyboard as the compositor describes it: its keymap, the
// modifiers and the layout group that it sends, read through xkbcommon.

#include <xkbcommon/xkbcommon.h>

#include <cstdint>

#include "display/key_identity.hpp"

namespace sigdots {

class xkb_keyboard {
 public:
  xkb_keyboard() = default;
  xkb_keyboard(const xkb_keyboard&) = delete;
  xkb_keyboard& operator=(const xkb_keyboard&) = delete;
  ~xkb_keyboard();

  // wl_keyboard.keymap, whose file it closes; false when the keymap cannot
  // be read, which leaves the keyboard without one.
  bool take_keymap(std::uint32_t format, int file, std::uint32_t size);
  void take_modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                      std::uint32_t group);

  // A key by its evdev code, as wl_keyboard.key gives it.
  key_press press_of(std::uint32_t key) const;

 private:
  void drop_keymap();

  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
};

}  // namespace sigdots
