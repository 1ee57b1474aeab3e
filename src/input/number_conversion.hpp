#pragma once

// The value of one field of the sample file. The reader collects the field's
// characters and notes whether a point or an exponent letter made it a
// floating number; everything after that is pure and lives here, so the
// number forms can be checked without a file.

#include <array>

#include "input/byte_word.hpp"

namespace sigdots {

// A longer run of characters goes on as the next field.
inline constexpr int field_limit = 67;

struct collected_field {
  // The characters collected, d and D already turned into e and E, ended
  // by a zero byte for the C library's strtod on the rare out-of-range
  // path. The room beyond the terminator lets the reader store a whole word
  // of eight characters at any character.
  std::array<char, field_limit + word_bytes> text{};
  int count = 0;
  // A point or an exponent letter outside an ampersand form.
  bool floating_mark = false;
};

// The single-precision value of the field; 0 for an empty field or one
// that does not begin with a number.
float field_value(const collected_field& field);

}  // namespace sigdots
