#include "display/key_press_rules.hpp"

#include <algorithm>
#include <array>

namespace sigdots {
namespace {

// Keys without a character that still count. F10 and the keypad's keys are
// here whatever Num Lock says: with Num Lock off the keypad digits arrive as
// keypad keys rather than as characters. The modifiers, the lock keys,
// Pause and the desktop's system keys are absent on purpose.
constexpr std::array counting_keys_without_character = {
    SDLK_F1,      SDLK_F2,        SDLK_F3,       SDLK_F4,        SDLK_F5,          SDLK_F6,
    SDLK_F7,      SDLK_F8,        SDLK_F9,       SDLK_F10,       SDLK_F11,         SDLK_F12,
    SDLK_UP,      SDLK_DOWN,      SDLK_LEFT,     SDLK_RIGHT,     SDLK_INSERT,      SDLK_HOME,
    SDLK_END,     SDLK_PAGEUP,    SDLK_PAGEDOWN, SDLK_KP_0,      SDLK_KP_1,        SDLK_KP_2,
    SDLK_KP_3,    SDLK_KP_4,      SDLK_KP_5,     SDLK_KP_6,      SDLK_KP_7,        SDLK_KP_8,
    SDLK_KP_9,    SDLK_KP_PERIOD, SDLK_KP_COMMA, SDLK_KP_DIVIDE, SDLK_KP_MULTIPLY, SDLK_KP_MINUS,
    SDLK_KP_PLUS, SDLK_KP_EQUALS, SDLK_KP_ENTER,
};

// SDL gives a key that produces a character that character as its code;
// every other key carries the scancode mark.
bool produces_character(SDL_Keycode key) {
  return key != SDLK_UNKNOWN && (key & SDLK_SCANCODE_MASK) == 0;
}

bool is_enter(SDL_Keycode key) { return key == SDLK_RETURN || key == SDLK_KP_ENTER; }

}  // namespace

key_press_meaning key_press_meaning_of(SDL_Keycode key, std::uint16_t modifiers) {
  if (is_enter(key) && (modifiers & KMOD_ALT) != 0) return key_press_meaning::full_screen_switch;
  if (produces_character(key) || std::ranges::find(counting_keys_without_character, key) !=
                                     counting_keys_without_character.end()) {
    return key_press_meaning::counts;
  }
  return key_press_meaning::ignored;
}

}  // namespace sigdots
