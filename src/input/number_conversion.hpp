#pragma once

// The value of one field of the sample file. The reader collects the field's
// characters and notes whether a point or an exponent letter made it a
// floating number; everything after that is pure and lives here, so the
// number forms can be checked without a file.

#include <array>
#include <cfloat>
#include <cstdint>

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

// The common decimals are converted without the library: when the digits
// form an integer up to 2^53 and the power of ten is at most 10^22, both
// are exact doubles, and one multiplication or division rounds once to the
// nearest double, as a correctly rounded conversion of the text does.
inline constexpr int largest_exact_power_of_ten = 22;
inline constexpr std::uint64_t largest_exact_integer = std::uint64_t{1} << 53;

// One rounding per operation, in double precision.
static_assert(FLT_EVAL_METHOD == 0);

inline constexpr std::array<double, largest_exact_power_of_ten + 1> exact_powers_of_ten = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The nearest double to digits × 10^scale, for digits up to
// largest_exact_integer and scale within ±largest_exact_power_of_ten.
inline double exact_decimal(std::uint64_t digits, int scale) {
  // Signed, the digits convert in one instruction; they are far below 2^63.
  const auto exact = static_cast<double>(static_cast<std::int64_t>(digits));
  // cppcheck takes the array for one entry shorter than it is.
  // cppcheck-suppress containerOutOfBounds
  return scale < 0 ? exact / exact_powers_of_ten[static_cast<unsigned>(-scale)]
                   // cppcheck-suppress containerOutOfBounds
                   : exact * exact_powers_of_ten[static_cast<unsigned>(scale)];
}

}  // namespace sigdots
