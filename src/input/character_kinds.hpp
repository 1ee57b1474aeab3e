#pragma once

// What each character means to the field rules: the rules themselves, one
// table look-up per character, for the reader that goes one character at a
// time. Three faster tests stand beside it, each finding in one step a set
// that takes in every character of this table that it must see, and more.
// A character in such a set that needs nothing there only sends the field,
// or its next character, back to this table, which knows better; a
// character missing from a set would be misread. So each is a superset:
//   - plain_run_of (plain_run.hpp) stops at every byte up to the comma and
//     at d and D: every kind but ordinary and floating_letter, as blank,
//     tab, comma, LF, CR, quote and ampersand all lie at or below the
//     comma. One comparison and one folded test, where eight would be
//     needed; the ordinary bytes below the comma (control characters,
//     ! # $ % ' ( ) * +) are then collected one at a time. A floating letter
//     it passes, and notes.
//   - flag_field_ends (field_end_flags.hpp) flags every byte up to the comma
//     but the plus: every character that ends a field (comma, blank, tab, LF,
//     CR, and the buffer's stop byte), the quote and the ampersand, which
//     change how it is cut or read, in one comparison. The plus is left out
//     as the one character of a number below the comma, an exponent's sign.
//     A field that seems to end at another flagged byte goes to read_field.
//   - classify_number_characters (digit_runs.hpp) sorts a buffered field's
//     characters into digits, points and exponent letters (e, E, d, D),
//     and buffered_value refuses a field with any other character. It takes
//     d and D for exponent letters whatever stands before them, which the
//     rules do only without an ampersand: but an ampersand is flagged, so
//     no field with one is ever buffered.
// tests/input/plain_run_tests.cpp walks this table against plain_run_of.

#include <array>

#include "input/text_source.hpp"

namespace sigdots {

// The kinds that end a field come last, so that two comparisons find them.
enum class character_kind : unsigned char {
  ordinary,
  floating_letter,
  d_exponent,
  ampersand,
  quote,
  // Inside quotes these two are collected.
  comma,
  blank,
  line_end,
  carriage_return,
  text_end,
};

namespace character_kinds_detail {
constexpr std::array<character_kind, end_of_text + 1> make_character_kinds() {
  std::array<character_kind, end_of_text + 1> kinds{};
  kinds[' '] = character_kind::blank;
  kinds['\t'] = character_kind::blank;
  kinds[','] = character_kind::comma;
  kinds[line_feed] = character_kind::line_end;
  kinds[carriage_return] = character_kind::carriage_return;
  kinds['"'] = character_kind::quote;
  kinds['&'] = character_kind::ampersand;
  kinds['.'] = character_kind::floating_letter;
  kinds['e'] = character_kind::floating_letter;
  kinds['E'] = character_kind::floating_letter;
  kinds['d'] = character_kind::d_exponent;
  kinds['D'] = character_kind::d_exponent;
  // cppcheck takes the array for one of 256 entries.
  // cppcheck-suppress containerOutOfBounds
  kinds[end_of_text] = character_kind::text_end;
  return kinds;
}
}  // namespace character_kinds_detail

// Indexed by a character, 0 to 255, or end_of_text.
inline constexpr std::array<character_kind, end_of_text + 1> character_kinds =
    character_kinds_detail::make_character_kinds();

inline character_kind kind_of(int c) { return character_kinds[static_cast<unsigned>(c)]; }

}  // namespace sigdots
