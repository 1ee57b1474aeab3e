#include "display/key_press_rules.hpp"

namespace sigdots {

// F10 and the keypad's keys count whatever Num Lock says. The modifiers,
// the lock keys, Pause and the desktop's system keys have neither a
// character nor an identity of their own, and so never count. A held key's
// repeats count as its presses do, but Alt+Enter held switches once.
key_press_meaning key_press_meaning_of(const key_press& key) {
  const bool enter =
      key.identity == key_identity::enter || key.identity == key_identity::keypad_enter;
  if (enter && key.alt_held) {
    return key.repeat ? key_press_meaning::ignored : key_press_meaning::full_screen_switch;
  }
  if (key.character != 0 || key.identity != key_identity::other) return key_press_meaning::counts;
  return key_press_meaning::ignored;
}

}  // namespace sigdots
