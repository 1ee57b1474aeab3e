#include "display/wayland/keyboard.hpp"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client-protocol.h>

#include <cstring>

#include "display/keysym_keys.hpp"

namespace sigdots {
namespace {

// xkbcommon numbers keys from 8 on, as X does; evdev from 0.
constexpr std::uint32_t evdev_offset = 8;

bool is_keypad_keysym(xkb_keysym_t keysym) {
  return keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_Equal;
}

}  // namespace

xkb_keyboard::~xkb_keyboard() {
  drop_keymap();
  if (context_ != nullptr) xkb_context_unref(context_);
}

void xkb_keyboard::drop_keymap() {
  if (state_ != nullptr) xkb_state_unref(state_);
  if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
  state_ = nullptr;
  keymap_ = nullptr;
}

// The compositor's keymap is compiled from its text alone: no include
// paths, no names from the environment.
bool xkb_keyboard::take_keymap(std::uint32_t format, int file, std::uint32_t size) {
  drop_keymap();
  if (context_ == nullptr) {
    context_ = xkb_context_new(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES |
                                                              XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
  }
  void* text = MAP_FAILED;
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
  }
  close(file);
  if (text == MAP_FAILED || context_ == nullptr) return false;
  // The text ends with a NUL within its size, or at its size.
  const std::size_t length = strnlen(static_cast<const char*>(text), size);
  keymap_ = xkb_keymap_new_from_buffer(context_, static_cast<const char*>(text), length,
                                       XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (keymap_ != nullptr) state_ = xkb_state_new(keymap_);
  if (state_ == nullptr) drop_keymap();
  return state_ != nullptr;
}

void xkb_keyboard::take_modifiers(std::uint32_t depressed, std::uint32_t latched,
                                  std::uint32_t locked, std::uint32_t group) {
  if (state_ != nullptr) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

// A key is named by its first level in the layout group in force, the key
// without Shift, as on X11; the keypad's keys by the level that Num Lock
// gives them, so that with Num Lock off they are the keys of the block they
// stand for.
key_press xkb_keyboard::press_of(std::uint32_t key) const {
  if (state_ == nullptr) return {};
  const xkb_keycode_t code = key + evdev_offset;
  const xkb_layout_index_t layout = xkb_state_key_get_layout(state_, code);
  const xkb_keysym_t* keysyms = nullptr;
  xkb_keysym_t keysym = XKB_KEY_NoSymbol;
  if (layout != XKB_LAYOUT_INVALID &&
      xkb_keymap_key_get_syms_by_level(keymap_, code, layout, 0, &keysyms) == 1) {
    keysym = keysyms[0];
  }
  if (is_keypad_keysym(keysym)) keysym = xkb_state_key_get_one_sym(state_, code);
  const bool alt_held =
      xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
  return keysym_key_press(keysym, alt_held);
}

}  // namespace sigdots
