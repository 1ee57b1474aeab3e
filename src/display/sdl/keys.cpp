#include "display/sdl/keys.hpp"

#include <windows.h>

namespace sigdots {
namespace {

// SDL names the keypad's keys alike whatever Num Lock says.
constexpr named_key<SDL_Keycode> named_keys[] = {
    {SDLK_RETURN, key_identity::enter},
    {SDLK_KP_ENTER, key_identity::keypad_enter},
    {SDLK_F1, key_identity::f1},
    {SDLK_F2, key_identity::f2},
    {SDLK_F3, key_identity::f3},
    {SDLK_F4, key_identity::f4},
    {SDLK_F5, key_identity::f5},
    {SDLK_F6, key_identity::f6},
    {SDLK_F7, key_identity::f7},
    {SDLK_F8, key_identity::f8},
    {SDLK_F9, key_identity::f9},
    {SDLK_F10, key_identity::f10},
    {SDLK_F11, key_identity::f11},
    {SDLK_F12, key_identity::f12},
    {SDLK_UP, key_identity::up},
    {SDLK_DOWN, key_identity::down},
    {SDLK_LEFT, key_identity::left},
    {SDLK_RIGHT, key_identity::right},
    {SDLK_INSERT, key_identity::insert},
    {SDLK_HOME, key_identity::home},
    {SDLK_END, key_identity::end},
    {SDLK_PAGEUP, key_identity::page_up},
    {SDLK_PAGEDOWN, key_identity::page_down},
    {SDLK_KP_0, key_identity::keypad_digit},
    {SDLK_KP_1, key_identity::keypad_digit},
    {SDLK_KP_2, key_identity::keypad_digit},
    {SDLK_KP_3, key_identity::keypad_digit},
    {SDLK_KP_4, key_identity::keypad_digit},
    {SDLK_KP_5, key_identity::keypad_digit},
    {SDLK_KP_6, key_identity::keypad_digit},
    {SDLK_KP_7, key_identity::keypad_digit},
    {SDLK_KP_8, key_identity::keypad_digit},
    {SDLK_KP_9, key_identity::keypad_digit},
    {SDLK_KP_PERIOD, key_identity::keypad_operator},
    {SDLK_KP_COMMA, key_identity::keypad_operator},
    {SDLK_KP_DIVIDE, key_identity::keypad_operator},
    {SDLK_KP_MULTIPLY, key_identity::keypad_operator},
    {SDLK_KP_MINUS, key_identity::keypad_operator},
    {SDLK_KP_PLUS, key_identity::keypad_operator},
    {SDLK_KP_EQUALS, key_identity::keypad_operator},
};

}  // namespace

// SDL gives a key that produces a character that character as its code;
// every other key carries the scancode mark.
key_press sdl_key_press(const SDL_Keysym& key) {
  const bool character = (key.sym & SDLK_SCANCODE_MASK) == 0;
  return {identity_in(named_keys, key.sym), character ? static_cast<char32_t>(key.sym) : U'\0',
          (key.mod & KMOD_ALT) != 0};
}

// A key press's flags carry the context code (Alt down) in bit 29 and the
// key's previous state (down) in bit 30. The keypad's Enter is VK_RETURN too,
// told apart only by the extended-key bit.
std::optional<enter_message> enter_press_message(unsigned message, std::uint64_t key,
                                                 std::int64_t flags) {
  constexpr std::int64_t alt_down = std::int64_t{1} << 29;
  constexpr std::int64_t was_down = std::int64_t{1} << 30;
  if ((message != WM_KEYDOWN && message != WM_SYSKEYDOWN) || key != VK_RETURN) return std::nullopt;
  return enter_message{(flags & alt_down) != 0, (flags & was_down) != 0};
}

}  // namespace sigdots
