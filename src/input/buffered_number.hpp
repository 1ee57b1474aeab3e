#pragma once

// The value of the commonest fields, converted where their characters lie
// in the text buffer without collecting them (the first tier of
// number_conversion.hpp): a minus or none, digits, then a point and more
// digits or none, always_exact_digits digits in all at most when there is a
// point or an exponent, then an exponent (e, E, d or D, a sign or none, one
// to most_exponent_digits digits) or none, classified_bytes characters at
// most (reader_limits.hpp). Each gives the value that collected_value gives
// for the collected field.
//
// The field's characters are classified at once into masks, bit i for
// character i, and the form is tested on the masks. For "-12.5e+3" (bit 0
// on the right, the eight characters of the field):
//   digits             1001 0110   (those after the field are masked off)
//   points             0000 1000
//   exponent letters   0010 0000   mantissa_end 5
//   mantissa           0001 1110   characters 1 to 4, after the minus: all
//                                  digits or the one point, at 3
//   exponent           1000 0000   after the letter and its sign: digits
// That is two integer digits and one after the point, 125, and a scale of
// -1 + 3: the value is -125 * 10^2.

#include <bit>
#include <cstdint>

#include "input/byte_word.hpp"
#include "input/digit_runs.hpp"
#include "input/number_conversion.hpp"

namespace sigdots {

// The position of the sign bit in a single-precision value.
inline constexpr int float_sign_bit = 31;

// The digits of a number with a point or an exponent, whose `length`
// characters at `start` are classified as `characters`, times the power of
// ten; false when they are no such number or out of the exact range.
[[gnu::always_inline]] inline bool buffered_decimal(const unsigned char* start, int length,
                                                    bool negative,
                                                    const number_characters& characters,
                                                    double& magnitude) {
  const unsigned field = low_bits(length);
  const unsigned points = characters.points & field;
  const unsigned letters = characters.exponent_letters & field;
  const int mantissa_end = letters == 0 ? length : std::countr_zero(letters);
  // Every character of the mantissa after the minus is a digit or the one
  // point, and no point lies beyond it (point > mantissa_end, as in
  // "1e2.5"): the field's points and the mantissa's digits make up the
  // mantissa exactly.
  const unsigned mantissa = low_bits(mantissa_end) & ~unsigned{negative};
  if (((characters.digits & mantissa) | points) != mantissa || (points & (points - 1)) != 0) {
    return false;
  }
  const int point = points == 0 ? mantissa_end : std::countr_zero(points);
  const int integer_digits = point - int{negative};
  const int fraction_digits = points == 0 ? 0 : mantissa_end - point - 1;
  const int digit_count = integer_digits + fraction_digits;
  // A point or an exponent with no digit before it is no number.
  if (digit_count == 0 || digit_count > always_exact_digits) return false;
  int scale = -fraction_digits;
  if (letters != 0) {
    int exponent_start = mantissa_end + 1;
    const bool negative_exponent = start[exponent_start] == '-';
    if (negative_exponent || start[exponent_start] == '+') ++exponent_start;
    // An exponent letter without digits is no part of the number, and a
    // point or a second letter after it ends it; the rules take those.
    const int exponent_digits = length - exponent_start;
    const unsigned exponent = field & ~low_bits(exponent_start);
    if (exponent_digits == 0 || exponent_digits > most_exponent_digits ||
        (characters.digits & exponent) != exponent) {
      return false;
    }
    const auto exponent_value =
        static_cast<int>(short_digit_run_value(start + exponent_start, exponent_digits));
    scale += negative_exponent ? -exponent_value : exponent_value;
    if (!exact_scale(scale)) return false;
  }
  const unsigned char* const integer_start = start + int{negative};
  // cppcheck takes the array for one entry shorter than it is.
  // cppcheck-suppress containerOutOfBounds
  const std::uint64_t digits = digit_run_value(integer_start, integer_digits) *
                                   integer_powers_of_ten[static_cast<unsigned>(fraction_digits)] +
                               digit_run_value(integer_start + integer_digits + 1, fraction_digits);
  return exact_decimal<always_exact_digits>(digits, scale, magnitude);
}

// The value of the field of `length` characters at `start`, for a field of
// the form above; false for any other. Reads buffered_read_bytes from
// `start` on, whatever the length.
[[gnu::always_inline]] inline bool buffered_value(const unsigned char* start, int length,
                                                  float& value) {
  if (length > classified_bytes) return false;
  // One digit: the commonest field of all, as the two unused numbers of a
  // group are mostly 0.
  const unsigned first_digit = start[0] - unsigned{'0'};
  if (length == 1 && first_digit < 10) {
    value = static_cast<float>(first_digit);
    return true;
  }
  const number_characters characters = classify_number_characters(start);
  // Before an empty field's end stands no minus.
  const bool negative = start[0] == '-';
  if ((characters.digits & low_bits(length)) == (low_bits(length) & ~unsigned{negative})) {
    // An integer, 0 when it has no digit, which converts exactly as the
    // rules convert it in 32 or 64 bits (reader_limits.hpp keeps the
    // limits that make it so). The minus applies to the integer, so -0 is 0; as a
    // complement and an increment under a mask it costs no branch on the
    // sign, whose guess would fail on half of the numbers.
    const auto magnitude =
        static_cast<std::int64_t>(digit_run_value(start + int{negative}, length - int{negative}));
    const std::int64_t sign_mask = -std::int64_t{negative};
    value = static_cast<float>((magnitude ^ sign_mask) - sign_mask);
    return true;
  }
  double magnitude = 0;
  if (!buffered_decimal(start, length, negative, characters, magnitude)) return false;
  // Rounding to nearest is symmetric, so the minus may follow the rounding;
  // as a flip of the sign bit it costs no branch on the sign, which is as
  // likely to be one as the other.
  value = std::bit_cast<float>(std::bit_cast<std::uint32_t>(static_cast<float>(magnitude)) ^
                               (static_cast<std::uint32_t>(negative) << float_sign_bit));
  return true;
}

}  // namespace sigdots
