#pragma once

// The value of one field of the sample file. The reader collects the field's
// characters and notes whether a point or an exponent letter made it a
// floating number; everything after that is pure and lives here, so the
// number forms can be checked without a file.

#include <xmmintrin.h>

#include <array>
#include <cassert>
#include <cfloat>
#include <cstdint>

#include "input/byte_word.hpp"
#include "input/reader_limits.hpp"

namespace sigdots {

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
float collected_value(const collected_field& field);

// A field becomes its value in one of three tiers, the first that takes it
// (the limits named here stand in reader_limits.hpp):
//
// 1. In the buffer (buffered_value, buffered_number.hpp), for the commonest
//    fields: at most classified_bytes characters ended by a comma, an LF or
//    a CR LF; a minus or none, digits, a point and digits or none, an
//    exponent of at most most_exponent_digits digits or none. Converted
//    where they lie in the text buffer: an integer exactly as the rules
//    convert it, a decimal by exact_decimal when it has at most
//    always_exact_digits digits.
// 2. Collected (collected_value): every other field, cut by the rules one
//    character at a time. Without a point or an exponent letter it is an
//    integer of 32 or 64 bits by its length; a plain decimal goes to
//    exact_decimal when it has at most collected_digits digits and their
//    integer is at most largest_exact_integer.
// 3. Collected, any other number: from_chars, correctly rounded, and the C
//    library's strtod for a magnitude beyond the double range.
//
// The two decimal tiers share one rule, exact_decimal: Clinger's fast path
// (William D. Clinger, "How to Read Floating Point Numbers Accurately",
// 1990), as fast_float also takes it. When the digits form an integer w of
// at most largest_exact_integer and the scale q lies within
// largest_exact_power_of_ten either way, w and 10^|q| are both exact
// doubles (reader_limits.hpp proves each limit), and one multiplication or
// division of exact operands rounds once, to the double nearest to
// w * 10^q: what a correctly rounded conversion of the text gives. The
// tiers differ only in the limit on digits, which each sets by what it can
// count at its speed: the buffered tier's need no test of their integer.
//
// "Rounds once, to nearest" asks two things of the machine. Double
// arithmetic in double precision, not in the x87's wider registers:
static_assert(FLT_EVAL_METHOD == 0);
// And the SSE unit's rounding to nearest, which start-up sets
// (set_floating_point_environment in start_up.cpp, the one place that sets
// it, before the file is opened) and exact_decimal asserts in a debug
// build.

inline constexpr std::array<double, largest_exact_power_of_ten + 1> exact_powers_of_ten = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The scales that exact_decimal takes. Without an exponent, the scale is
// minus the count of digits after the point, always in range; so each
// caller tests only a scale with an exponent in it, where the test costs a
// field without one nothing.
constexpr bool exact_scale(int scale) {
  return scale >= -largest_exact_power_of_ten && scale <= largest_exact_power_of_ten;
}

// The nearest double to digits × 10^scale, where `digits` is the integer of
// at most `most_digits` decimal digits and exact_scale(scale); false when
// the integer is beyond largest_exact_integer. The test of the integer
// costs nothing for a caller that allows no more than always_exact_digits.
template <int most_digits>
[[gnu::always_inline]] inline bool exact_decimal(std::uint64_t digits, int scale,
                                                 double& magnitude) {
  static_assert(most_digits <= largest_exact_power_of_ten,
                "digits after the point alone keep the scale in range");
  assert(_MM_GET_ROUNDING_MODE() == _MM_ROUND_NEAREST);
  if constexpr (most_digits > always_exact_digits) {
    if (digits > largest_exact_integer) return false;
  }
  // Signed, the digits convert in one instruction; they are far below 2^63.
  const auto exact = static_cast<double>(static_cast<std::int64_t>(digits));
  // cppcheck takes the array for one entry shorter than it is.
  // cppcheck-suppress containerOutOfBounds
  magnitude = scale < 0 ? exact / exact_powers_of_ten[static_cast<unsigned>(-scale)]
                        // cppcheck-suppress containerOutOfBounds
                        : exact * exact_powers_of_ten[static_cast<unsigned>(scale)];
  return true;
}

}  // namespace sigdots
