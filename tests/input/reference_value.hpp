#pragma once

// The value of a field by the conversion rules, written out plainly and
// apart from the program's conversion: digit by digit for the integer forms,
// the C library's strtod (correctly rounded, in the C locale) for floating
// numbers, and the language's own conversions to single precision.
// Where strtod converts nothing, the C standard has it give zero, and the
// rules say +0; Windows' C library (and wine's) gives -0 after a minus, so
// that case does not go by strtod's value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "reference_fields.hpp"

namespace sigdots {
namespace reference_conversion {

inline unsigned digit_of(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 99;
}

inline bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Wraps modulo 2^W in W-bit unsigned arithmetic and reads the result as a
// signed W-bit number.
template <class signed_integer>
float integer(const std::string& text) {
  using unsigned_integer = std::make_unsigned_t<signed_integer>;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  unsigned_integer value = 0;
  if (text.size() - i >= 2 && text[i] == '&') {
    unsigned base = 8;
    std::size_t digits = i + 1;
    const char letter = text[i + 1];
    if (letter == 'H' || letter == 'h') {
      base = 16;
      digits = i + 2;
    } else if (letter == 'O' || letter == 'o') {
      digits = i + 2;
    } else if (letter == 'B' || letter == 'b') {
      base = 2;
      digits = i + 2;
    }
    for (std::size_t j = digits; j < text.size() && digit_of(text[j]) < base; ++j) {
      value = static_cast<unsigned_integer>(value * base + digit_of(text[j]));
    }
  } else {
    while (i < text.size() && is_white_space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size() && digit_of(text[i]) < 10; ++i) {
      value = static_cast<unsigned_integer>(value * 10 + digit_of(text[i]));
    }
    if (negative) value = static_cast<unsigned_integer>(unsigned_integer{0} - value);
  }
  return static_cast<float>(static_cast<signed_integer>(value));
}

// A text without a number, "-" or "-e5" say, is +0.
inline float floating(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return 0.0f;
  return static_cast<float>(value);
}

}  // namespace reference_conversion

inline float reference_value(const reference_fields::field& field) {
  const std::string& text = field.text;
  const bool floating = field.floating_mark || (text.size() > 18 && text[0] != '&');
  // strtod stops at a zero byte in the field, where no number goes on.
  if (floating) return reference_conversion::floating(text);
  if (text.size() <= 9) return reference_conversion::integer<std::int32_t>(text);
  return reference_conversion::integer<std::int64_t>(text);
}

}  // namespace sigdots
