/*
 * Turns a keysym into the key press that key_press_meaning_of judges, from two independent
 * lookups: the table gives the identity, and xkbcommon gives the character. Either one is enough
 * for the press to count, so a letter or a punctuation key needs no entry in the table. Nothing is
 * kept from one call to the next.
 */
#include "display/keysym_keys.hpp"

#include <xkbcommon/xkbcommon.h>

namespace sigdots {
namespace {

// The keysym already carries the Num Lock state: one key sends KP_Up with it off and KP_8 with it
// on, so the first becomes up and the second keypad_digit. Both Enter keys need their entries,
// since the Alt+Enter switch goes by identity and not by character.
constexpr named_key<xkb_keysym_t> named_keys[] = {
    {XKB_KEY_Return, key_identity::enter},
    {XKB_KEY_KP_Enter, key_identity::keypad_enter},
    {XKB_KEY_F1, key_identity::f1},
    {XKB_KEY_F2, key_identity::f2},
    {XKB_KEY_F3, key_identity::f3},
    {XKB_KEY_F4, key_identity::f4},
    {XKB_KEY_F5, key_identity::f5},
    {XKB_KEY_F6, key_identity::f6},
    {XKB_KEY_F7, key_identity::f7},
    {XKB_KEY_F8, key_identity::f8},
    {XKB_KEY_F9, key_identity::f9},
    {XKB_KEY_F10, key_identity::f10},
    {XKB_KEY_F11, key_identity::f11},
    {XKB_KEY_F12, key_identity::f12},
    {XKB_KEY_Up, key_identity::up},
    {XKB_KEY_KP_Up, key_identity::up},
    {XKB_KEY_Down, key_identity::down},
    {XKB_KEY_KP_Down, key_identity::down},
    {XKB_KEY_Left, key_identity::left},
    {XKB_KEY_KP_Left, key_identity::left},
    {XKB_KEY_Right, key_identity::right},
    {XKB_KEY_KP_Right, key_identity::right},
    {XKB_KEY_Insert, key_identity::insert},
    {XKB_KEY_KP_Insert, key_identity::insert},
    {XKB_KEY_Delete, key_identity::delete_key},
    {XKB_KEY_KP_Delete, key_identity::delete_key},
    {XKB_KEY_Home, key_identity::home},
    {XKB_KEY_KP_Home, key_identity::home},
    {XKB_KEY_End, key_identity::end},
    {XKB_KEY_KP_End, key_identity::end},
    {XKB_KEY_Prior, key_identity::page_up},
    {XKB_KEY_KP_Prior, key_identity::page_up},
    {XKB_KEY_Next, key_identity::page_down},
    {XKB_KEY_KP_Next, key_identity::page_down},
    {XKB_KEY_KP_Begin, key_identity::keypad_middle},
    {XKB_KEY_KP_0, key_identity::keypad_digit},
    {XKB_KEY_KP_1, key_identity::keypad_digit},
    {XKB_KEY_KP_2, key_identity::keypad_digit},
    {XKB_KEY_KP_3, key_identity::keypad_digit},
    {XKB_KEY_KP_4, key_identity::keypad_digit},
    {XKB_KEY_KP_5, key_identity::keypad_digit},
    {XKB_KEY_KP_6, key_identity::keypad_digit},
    {XKB_KEY_KP_7, key_identity::keypad_digit},
    {XKB_KEY_KP_8, key_identity::keypad_digit},
    {XKB_KEY_KP_9, key_identity::keypad_digit},
    {XKB_KEY_KP_Decimal, key_identity::keypad_operator},
    {XKB_KEY_KP_Separator, key_identity::keypad_operator},
    {XKB_KEY_KP_Divide, key_identity::keypad_operator},
    {XKB_KEY_KP_Multiply, key_identity::keypad_operator},
    {XKB_KEY_KP_Subtract, key_identity::keypad_operator},
    {XKB_KEY_KP_Add, key_identity::keypad_operator},
    {XKB_KEY_KP_Equal, key_identity::keypad_operator},
};

}  // namespace

key_press keysym_key_press(std::uint32_t keysym, bool alt_held) {
  // The repeat flag stays false here. The caller has to set it for a held key, or
  // key_press_meaning_of takes each repeat of Alt+Enter as a new switch. A keysym without a
  // character, such as F1, gives 0.
  return {identity_in(named_keys, keysym), xkb_keysym_to_utf32(keysym), alt_held};
}

}  // namespace sigdots
