/*
 * Checks how key presses are classified along two separate paths. In the first, a table row
 * becomes an SDL_Keysym, sdl_key_press turns it into the form that the rules take, and
 * key_press_meaning_of says whether it counts, is ignored or switches full screen. In the second,
 * enter_press_message gets the number and the two parameters of a Windows keyboard message and
 * answers only when Enter goes down. The paths share no state, so rows can be added to either in
 * any order. The WM_ and VK_ constants come from windows.h, which ties the test to Windows.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/key_press_rules.hpp"
#include "display/sdl/keys.hpp"

namespace sigdots {
namespace {

// One row of the key tables. The rows fill the fields by position, so the order here has to match
// theirs.
struct key_case {
  // Becomes the last part of the test's name. GoogleTest accepts only letters, digits and
  // underscores there, and no name twice within one instantiation, hence keypad_0 and
  // keypad_0_num_lock_on for the same key.
  std::string name;
  // SDL's code for what the key means in the current layout, not for its position. A key that
  // types a character has that character's code, which is how 0xE4 can stand for a key without an
  // SDLK_ name.
  SDL_Keycode key;
  // KMOD_ bits joined with |. Left and right keys have bits of their own and the lock keys set
  // bits too, so a rule that compared the whole value with KMOD_LALT would miss KMOD_LALT |
  // KMOD_NUM.
  std::uint16_t modifiers;
  key_press_meaning meaning;
};

// SDL's key codes, through their mapping to the keys that the rules name.
class key_press_meaning_test : public testing::TestWithParam<key_case> {};

// The one body behind all the key tables. What a row expects is in its last field, so a new key
// needs a row and no new test.
TEST_P(key_press_meaning_test, decides_from_the_key) {
  const key_case& c = GetParam();
  // Filled in SDL's order: scan code, key code, modifiers and an unused field. The scan code stays
  // unknown for every row, so the result has to come from the key code and the modifiers.
  const SDL_Keysym key{SDL_SCANCODE_UNKNOWN, c.key, c.modifiers, 0};
  EXPECT_EQ(key_press_meaning_of(sdl_key_press(key)), c.meaning);
}

// Expected with Shift, Ctrl or Alt held as well, as in shift_f12, ctrl_right and alt_f10.
constexpr auto counts = key_press_meaning::counts;
// Expected also where a modifier key comes with its own bit set: left_alt is SDLK_LALT with
// KMOD_LALT, and must not pass for a key pressed together with Alt.
constexpr auto ignored = key_press_meaning::ignored;
// Expected only for Return or the keypad's Enter with either Alt key. Further modifiers do not
// prevent it: KMOD_LCTRL | KMOD_LALT with Return still switches, while Return with KMOD_NONE
// counts.
constexpr auto full_screen_switch = key_press_meaning::full_screen_switch;

// Keys that produce a character, Ctrl with a letter among them: SDL sends no
// text for Return, Escape or Ctrl+A, so the key alone must decide.
INSTANTIATE_TEST_SUITE_P(
    characters, key_press_meaning_test,
    testing::Values(key_case{"letter", SDLK_a, KMOD_NONE, counts},
                    key_case{"shifted_letter", SDLK_z, KMOD_LSHIFT, counts},
                    key_case{"digit", SDLK_7, KMOD_NONE, counts},
                    key_case{"punctuation", SDLK_COMMA, KMOD_NONE, counts},
                    key_case{"space", SDLK_SPACE, KMOD_NONE, counts},
                    key_case{"return", SDLK_RETURN, KMOD_NONE, counts},
                    key_case{"escape", SDLK_ESCAPE, KMOD_NONE, counts},
                    key_case{"backspace", SDLK_BACKSPACE, KMOD_NONE, counts},
                    key_case{"tab", SDLK_TAB, KMOD_NONE, counts},
                    key_case{"delete", SDLK_DELETE, KMOD_NONE, counts},
                    key_case{"ctrl_letter", SDLK_c, KMOD_LCTRL, counts},
                    key_case{"latin1_letter_of_a_layout", 0xE4, KMOD_NONE, counts},
                    key_case{"with_caps_and_num_lock_on", SDLK_q, KMOD_CAPS | KMOD_NUM, counts}),
    [](const auto& info) { return info.param.name; });

// Every key without a character that counts, with Num Lock off for the
// keypad.
INSTANTIATE_TEST_SUITE_P(
    keys_without_character, key_press_meaning_test,
    testing::Values(
        key_case{"f1", SDLK_F1, KMOD_NONE, counts}, key_case{"f2", SDLK_F2, KMOD_NONE, counts},
        key_case{"f3", SDLK_F3, KMOD_NONE, counts}, key_case{"f4", SDLK_F4, KMOD_NONE, counts},
        key_case{"f5", SDLK_F5, KMOD_NONE, counts}, key_case{"f6", SDLK_F6, KMOD_NONE, counts},
        key_case{"f7", SDLK_F7, KMOD_NONE, counts}, key_case{"f8", SDLK_F8, KMOD_NONE, counts},
        key_case{"f9", SDLK_F9, KMOD_NONE, counts}, key_case{"f10", SDLK_F10, KMOD_NONE, counts},
        key_case{"f11", SDLK_F11, KMOD_NONE, counts}, key_case{"f12", SDLK_F12, KMOD_NONE, counts},
        key_case{"shift_f12", SDLK_F12, KMOD_RSHIFT, counts},
        key_case{"up", SDLK_UP, KMOD_NONE, counts}, key_case{"down", SDLK_DOWN, KMOD_NONE, counts},
        key_case{"left", SDLK_LEFT, KMOD_NONE, counts},
        key_case{"ctrl_right", SDLK_RIGHT, KMOD_RCTRL, counts},
        key_case{"insert", SDLK_INSERT, KMOD_NONE, counts},
        key_case{"home", SDLK_HOME, KMOD_NONE, counts},
        key_case{"end", SDLK_END, KMOD_NONE, counts},
        key_case{"page_up", SDLK_PAGEUP, KMOD_NONE, counts},
        key_case{"page_down", SDLK_PAGEDOWN, KMOD_NONE, counts},
        key_case{"keypad_0", SDLK_KP_0, KMOD_NONE, counts},
        key_case{"keypad_1", SDLK_KP_1, KMOD_NONE, counts},
        key_case{"keypad_2", SDLK_KP_2, KMOD_NONE, counts},
        key_case{"keypad_3", SDLK_KP_3, KMOD_NONE, counts},
        key_case{"keypad_4", SDLK_KP_4, KMOD_NONE, counts},
        key_case{"keypad_5", SDLK_KP_5, KMOD_NONE, counts},
        key_case{"keypad_6", SDLK_KP_6, KMOD_NONE, counts},
        key_case{"keypad_7", SDLK_KP_7, KMOD_NONE, counts},
        key_case{"keypad_8", SDLK_KP_8, KMOD_NONE, counts},
        key_case{"keypad_9", SDLK_KP_9, KMOD_NONE, counts},
        key_case{"keypad_0_num_lock_on", SDLK_KP_0, KMOD_NUM, counts},
        key_case{"keypad_period", SDLK_KP_PERIOD, KMOD_NONE, counts},
        key_case{"keypad_comma", SDLK_KP_COMMA, KMOD_NONE, counts},
        key_case{"keypad_equals", SDLK_KP_EQUALS, KMOD_NONE, counts},
        key_case{"keypad_divide", SDLK_KP_DIVIDE, KMOD_NONE, counts},
        key_case{"keypad_multiply", SDLK_KP_MULTIPLY, KMOD_NONE, counts},
        key_case{"keypad_minus", SDLK_KP_MINUS, KMOD_NONE, counts},
        key_case{"keypad_plus", SDLK_KP_PLUS, KMOD_NONE, counts},
        key_case{"keypad_enter", SDLK_KP_ENTER, KMOD_NONE, counts}),
    [](const auto& info) { return info.param.name; });

// Keys held with Alt count like the keys alone, Alt+Enter aside.
INSTANTIATE_TEST_SUITE_P(
    with_alt, key_press_meaning_test,
    testing::Values(
        key_case{"alt_letter", SDLK_x, KMOD_LALT, counts},
        key_case{"alt_f10", SDLK_F10, KMOD_RALT, counts},
        key_case{"alt_escape", SDLK_ESCAPE, KMOD_LALT, counts},
        key_case{"left_alt_return", SDLK_RETURN, KMOD_LALT, full_screen_switch},
        key_case{"right_alt_return", SDLK_RETURN, KMOD_RALT, full_screen_switch},
        key_case{"alt_keypad_enter", SDLK_KP_ENTER, KMOD_LALT, full_screen_switch},
        key_case{"ctrl_alt_return", SDLK_RETURN, KMOD_LCTRL | KMOD_LALT, full_screen_switch},
        key_case{"alt_return_num_lock_on", SDLK_RETURN, KMOD_LALT | KMOD_NUM, full_screen_switch}),
    [](const auto& info) { return info.param.name; });

// Modifiers, lock keys, Pause, the system keys and keys outside the lists.
INSTANTIATE_TEST_SUITE_P(
    not_counting, key_press_meaning_test,
    testing::Values(key_case{"left_shift", SDLK_LSHIFT, KMOD_LSHIFT, ignored},
                    key_case{"right_shift", SDLK_RSHIFT, KMOD_RSHIFT, ignored},
                    key_case{"left_ctrl", SDLK_LCTRL, KMOD_LCTRL, ignored},
                    key_case{"right_ctrl", SDLK_RCTRL, KMOD_RCTRL, ignored},
                    key_case{"left_alt", SDLK_LALT, KMOD_LALT, ignored},
                    key_case{"right_alt", SDLK_RALT, KMOD_RALT, ignored},
                    key_case{"alt_gr", SDLK_MODE, KMOD_MODE, ignored},
                    key_case{"caps_lock", SDLK_CAPSLOCK, KMOD_CAPS, ignored},
                    key_case{"num_lock", SDLK_NUMLOCKCLEAR, KMOD_NUM, ignored},
                    key_case{"scroll_lock", SDLK_SCROLLLOCK, KMOD_NONE, ignored},
                    key_case{"pause", SDLK_PAUSE, KMOD_NONE, ignored},
                    key_case{"left_windows", SDLK_LGUI, KMOD_LGUI, ignored},
                    key_case{"right_windows", SDLK_RGUI, KMOD_RGUI, ignored},
                    key_case{"menu", SDLK_APPLICATION, KMOD_NONE, ignored},
                    key_case{"shift_with_alt", SDLK_LSHIFT, KMOD_LSHIFT | KMOD_LALT, ignored},
                    key_case{"print_screen", SDLK_PRINTSCREEN, KMOD_NONE, ignored},
                    key_case{"f13", SDLK_F13, KMOD_NONE, ignored},
                    key_case{"volume_up", SDLK_VOLUMEUP, KMOD_NONE, ignored},
                    key_case{"unknown", SDLK_UNKNOWN, KMOD_NONE, ignored}),
    [](const auto& info) { return info.param.name; });

// One keyboard message as plain numbers, so that the test needs neither a window nor a message
// queue.
struct message_case {
  std::string name;
  unsigned message;
  // The message's wParam: a virtual-key code for the key messages, but a character code for
  // WM_SYSCHAR.
  std::uint64_t key;
  // The message's lParam. Windows puts Alt in bit 29, the key's earlier state in bit 30 and a
  // release in bit 31.
  std::int64_t flags;
  // Alt first, then whether the key was already down. Empty where the message is not a press of
  // Enter, which differs from enter_message{false, false}, a fresh press without Alt.
  std::optional<enter_message> enter;
};

// Windows' messages as a keyboard sends them: a repeat count of 1, the
// scan code in bits 16 to 23, and for the keypad's Enter the extended-key
// bit 24.
class enter_press_message_test : public testing::TestWithParam<message_case> {};

// Compares whole optionals, so a row fails both when an answer is missing and when one is given
// for a message that should have none.
TEST_P(enter_press_message_test, reads_alt_and_the_earlier_state) {
  const message_case& c = GetParam();
  EXPECT_EQ(enter_press_message(c.message, c.key, c.flags), c.enter);
}

// 0x601C0001 has bits 29 and 30 set, hence enter_message{true, true}; 0x401C0001 has only bit 30
// of the two, hence {false, true}. The key value alone cannot decide: '\r' equals VK_RETURN, so
// enter_character is told apart by its message. In the presses of Enter, WM_SYSKEYDOWN and bit 29
// go together, so the rows do not show which of them Alt is read from.
INSTANTIATE_TEST_SUITE_P(
    messages, enter_press_message_test,
    testing::Values(
        message_case{"enter", WM_KEYDOWN, VK_RETURN, 0x001C0001, enter_message{false, false}},
        message_case{"enter_held", WM_KEYDOWN, VK_RETURN, 0x401C0001, enter_message{false, true}},
        message_case{"alt_enter", WM_SYSKEYDOWN, VK_RETURN, 0x201C0001, enter_message{true, false}},
        // Both keys held while the window was away from the keyboard and
        // back: SDL has forgotten both.
        message_case{"alt_enter_held", WM_SYSKEYDOWN, VK_RETURN, 0x601C0001,
                     enter_message{true, true}},
        message_case{"alt_keypad_enter", WM_SYSKEYDOWN, VK_RETURN, 0x211C0001,
                     enter_message{true, false}},
        message_case{"enter_released", WM_KEYUP, VK_RETURN, int64_t{0xC01C0001}, std::nullopt},
        message_case{"enter_released_with_alt", WM_SYSKEYUP, VK_RETURN, int64_t{0xE01C0001},
                     std::nullopt},
        message_case{"enter_character", WM_SYSCHAR, '\r', 0x201C0001, std::nullopt},
        message_case{"alt", WM_SYSKEYDOWN, VK_MENU, 0x20380001, std::nullopt},
        message_case{"letter", WM_KEYDOWN, 'H', 0x00230001, std::nullopt}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace sigdots
