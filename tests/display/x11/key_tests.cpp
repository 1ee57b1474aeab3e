#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <string>
#include <vector>

#include "display/key_press_rules.hpp"
#include "display/keysym_keys.hpp"
#include "display/x11/keys.hpp"

namespace sigdots {
namespace {

struct keysym_case {
  std::string name;
  xcb_keysym_t keysym;
  bool alt_held;
  key_press_meaning meaning;
};

class x11_key_press_meaning_test : public testing::TestWithParam<keysym_case> {};

TEST_P(x11_key_press_meaning_test, decides_from_the_keysym) {
  const keysym_case& c = GetParam();
  EXPECT_EQ(key_press_meaning_of(keysym_key_press(c.keysym, c.alt_held)), c.meaning);
}

constexpr auto counts = key_press_meaning::counts;
constexpr auto ignored = key_press_meaning::ignored;
constexpr auto full_screen_switch = key_press_meaning::full_screen_switch;

// The keys of the desktop's layout that produce a character, those without
// one that count (the keypad with Num Lock off among them), Alt+Enter, and
// the keys that never count.
INSTANTIATE_TEST_SUITE_P(
    keysyms, x11_key_press_meaning_test,
    testing::Values(keysym_case{"letter", XKB_KEY_a, false, counts},
                    keysym_case{"latin1_letter", XKB_KEY_adiaeresis, false, counts},
                    keysym_case{"cyrillic_letter", XKB_KEY_Cyrillic_ef, false, counts},
                    keysym_case{"digit", XKB_KEY_7, false, counts},
                    keysym_case{"space", XKB_KEY_space, false, counts},
                    keysym_case{"return", XKB_KEY_Return, false, counts},
                    keysym_case{"escape", XKB_KEY_Escape, false, counts},
                    keysym_case{"backspace", XKB_KEY_BackSpace, false, counts},
                    keysym_case{"tab", XKB_KEY_Tab, false, counts},
                    keysym_case{"delete", XKB_KEY_Delete, false, counts},
                    keysym_case{"alt_letter", XKB_KEY_x, true, counts},
                    keysym_case{"f1", XKB_KEY_F1, false, counts},
                    keysym_case{"f10", XKB_KEY_F10, false, counts},
                    keysym_case{"f12", XKB_KEY_F12, false, counts},
                    keysym_case{"up", XKB_KEY_Up, false, counts},
                    keysym_case{"right", XKB_KEY_Right, false, counts},
                    keysym_case{"insert", XKB_KEY_Insert, false, counts},
                    keysym_case{"home", XKB_KEY_Home, false, counts},
                    keysym_case{"end", XKB_KEY_End, false, counts},
                    keysym_case{"page_up", XKB_KEY_Prior, false, counts},
                    keysym_case{"page_down", XKB_KEY_Next, false, counts},
                    keysym_case{"keypad_end", XKB_KEY_KP_End, false, counts},
                    keysym_case{"keypad_left", XKB_KEY_KP_Left, false, counts},
                    keysym_case{"keypad_insert", XKB_KEY_KP_Insert, false, counts},
                    keysym_case{"keypad_delete", XKB_KEY_KP_Delete, false, counts},
                    keysym_case{"keypad_5_num_lock_off", XKB_KEY_KP_Begin, false, counts},
                    keysym_case{"keypad_digit", XKB_KEY_KP_3, false, counts},
                    keysym_case{"keypad_divide", XKB_KEY_KP_Divide, false, counts},
                    keysym_case{"keypad_enter", XKB_KEY_KP_Enter, false, counts},
                    keysym_case{"alt_return", XKB_KEY_Return, true, full_screen_switch},
                    keysym_case{"alt_keypad_enter", XKB_KEY_KP_Enter, true, full_screen_switch},
                    keysym_case{"shift", XKB_KEY_Shift_L, false, ignored},
                    keysym_case{"ctrl", XKB_KEY_Control_R, false, ignored},
                    keysym_case{"alt", XKB_KEY_Alt_L, true, ignored},
                    keysym_case{"alt_gr", XKB_KEY_ISO_Level3_Shift, false, ignored},
                    keysym_case{"caps_lock", XKB_KEY_Caps_Lock, false, ignored},
                    keysym_case{"num_lock", XKB_KEY_Num_Lock, false, ignored},
                    keysym_case{"scroll_lock", XKB_KEY_Scroll_Lock, false, ignored},
                    keysym_case{"pause", XKB_KEY_Pause, false, ignored},
                    keysym_case{"windows", XKB_KEY_Super_L, false, ignored},
                    keysym_case{"menu", XKB_KEY_Menu, false, ignored},
                    keysym_case{"print_screen", XKB_KEY_Print, false, ignored},
                    keysym_case{"f13", XKB_KEY_F13, false, ignored},
                    keysym_case{"no_symbol", XKB_KEY_NoSymbol, false, ignored}),
    [](const auto& info) { return info.param.name; });

// A held key's repeats count like its presses; Alt+Enter held switches
// only at its first press.
TEST(x11_key_press_meaning, of_a_repeat_is_that_of_the_press_except_for_alt_enter) {
  for (const xcb_keysym_t keysym : {XKB_KEY_a, XKB_KEY_Return, XKB_KEY_F1, XKB_KEY_Shift_L}) {
    key_press press = keysym_key_press(keysym, false);
    const key_press_meaning meaning = key_press_meaning_of(press);
    press.repeat = true;
    EXPECT_EQ(key_press_meaning_of(press), meaning) << keysym;
  }
  for (const xcb_keysym_t keysym : {XKB_KEY_Return, XKB_KEY_KP_Enter}) {
    key_press press = keysym_key_press(keysym, true);
    press.repeat = true;
    EXPECT_EQ(key_press_meaning_of(press), ignored) << keysym;
  }
}

// Key code 36 (Return) held from time 1000 on repeats as a release and a
// press at 1500, or at 1500 and 1501; a press later than that after its
// release is the user's.
TEST(x11_key_repeats, are_presses_at_the_time_of_the_key_release_just_before) {
  struct key_event {
    bool press;
    xcb_keycode_t code;
    xcb_timestamp_t time;
    bool repeat = false;
  };
  const std::vector<std::vector<key_event>> sequences = {
      // Held: the first press is new, each repeat comes at its release's time.
      {{true, 36, 1000},
       {false, 36, 1500},
       {true, 36, 1500, true},
       {false, 36, 1533},
       {true, 36, 1533, true}},
      // The server's clock ticked between the release and the press, or
      // wrapped around.
      {{false, 36, 1500}, {true, 36, 1501, true}},
      {{false, 36, 0xFFFFFFFF}, {true, 36, 0, true}},
      // Released and pressed again, if only two milliseconds later.
      {{true, 36, 1000}, {false, 36, 1100}, {true, 36, 1102}},
      // A press that the server's time puts before the release.
      {{false, 36, 1500}, {true, 36, 1499}},
      // Another key's release at the same time.
      {{true, 36, 1000}, {false, 64, 1500}, {true, 36, 1500}},
      // Another key's press between the release and the press.
      {{false, 36, 1500}, {true, 64, 1500}, {true, 36, 1500}},
      // Two presses at the same time are not a repeat without a release.
      {{true, 36, 1500}, {true, 36, 1500}},
  };
  for (std::size_t index = 0; index < sequences.size(); ++index) {
    x11_key_repeats repeats;
    for (const key_event& event : sequences[index]) {
      if (event.press) {
        EXPECT_EQ(repeats.pressed(event.code, event.time), event.repeat)
            << "sequence " << index << ", press of " << int{event.code} << " at " << event.time;
      } else {
        repeats.released(event.code, event.time);
      }
    }
  }
}

// The rules' table of named keys through the X11 mapping, each key of it
// by its keysym's name, and the keypad's twin of each key of the editing
// and arrow blocks: a key that the mapping lost would type nothing and
// count only by luck.
TEST(x11_key_press, names_every_key_that_the_rules_name) {
  struct named_key {
    std::string keysym_name;
    key_identity identity;
    bool has_keypad_twin = false;
  };
  std::vector<named_key> keys = {
      {"Return", key_identity::enter},
      {"KP_Enter", key_identity::keypad_enter},
      {"Up", key_identity::up, true},
      {"Down", key_identity::down, true},
      {"Left", key_identity::left, true},
      {"Right", key_identity::right, true},
      {"Insert", key_identity::insert, true},
      {"Delete", key_identity::delete_key, true},
      {"Home", key_identity::home, true},
      {"End", key_identity::end, true},
      {"Prior", key_identity::page_up, true},
      {"Next", key_identity::page_down, true},
      {"KP_Begin", key_identity::keypad_middle},
  };
  for (const char* operator_name :
       {"Decimal", "Separator", "Divide", "Multiply", "Subtract", "Add", "Equal"}) {
    keys.push_back({std::string("KP_") + operator_name, key_identity::keypad_operator});
  }
  constexpr int function_keys = 12;
  for (int key = 1; key <= function_keys; ++key) {
    keys.push_back({"F" + std::to_string(key),
                    static_cast<key_identity>(static_cast<int>(key_identity::f1) + key - 1)});
  }
  constexpr int keypad_digits = 10;
  for (int digit = 0; digit < keypad_digits; ++digit) {
    keys.push_back({"KP_" + std::to_string(digit), key_identity::keypad_digit});
  }
  const auto identity_of = [](const std::string& name) {
    return keysym_key_press(xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS), false)
        .identity;
  };
  for (const named_key& key : keys) {
    EXPECT_EQ(identity_of(key.keysym_name), key.identity) << key.keysym_name;
    if (key.has_keypad_twin) {
      EXPECT_EQ(identity_of("KP_" + key.keysym_name), key.identity) << "KP_" << key.keysym_name;
    }
  }
}

// Three key codes from 8 on, two keysyms each: a letter, a key with only its
// second level, and the left Alt.
const x11_keyboard_map keyboard{
    8, 2, {XKB_KEY_q, XKB_KEY_Q, XKB_KEY_NoSymbol, XKB_KEY_KP_Home, XKB_KEY_Alt_L, XKB_KEY_Meta_L}};

TEST(x11_keysym_of, takes_the_first_level_or_else_the_second) {
  EXPECT_EQ(keysym_of(keyboard, 8), XKB_KEY_q);
  EXPECT_EQ(keysym_of(keyboard, 9), XKB_KEY_KP_Home);
  EXPECT_EQ(keysym_of(keyboard, 10), XKB_KEY_Alt_L);
}

TEST(x11_keysym_of, is_no_symbol_outside_the_mapping) {
  EXPECT_EQ(keysym_of(keyboard, 7), XKB_KEY_NoSymbol);
  EXPECT_EQ(keysym_of(keyboard, 11), XKB_KEY_NoSymbol);
  EXPECT_EQ(keysym_of(x11_keyboard_map{}, 8), XKB_KEY_NoSymbol);
}

// Shift, Lock, Control, Mod1 to Mod5, one key code each.
TEST(x11_alt_modifier_mask, is_the_modifier_that_holds_an_alt_key) {
  const std::array<xcb_keycode_t, 8> alt_on_mod2 = {0, 0, 0, 8, 10, 0, 0, 0};
  EXPECT_EQ(alt_modifier_mask(keyboard, alt_on_mod2, 1), XCB_MOD_MASK_2);
}

TEST(x11_alt_modifier_mask, is_mod1_where_no_modifier_holds_one) {
  const std::array<xcb_keycode_t, 8> no_alt = {0, 0, 0, 8, 9, 0, 0, 0};
  EXPECT_EQ(alt_modifier_mask(keyboard, no_alt, 1), XCB_MOD_MASK_1);
}

}  // namespace
}  // namespace sigdots
