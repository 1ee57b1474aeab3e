#pragma once

// Every limit of the reader in one table, each with what sets it. Beside
// each dependency between them stands the static_assert that keeps it, so
// that a changed limit stops the build at the argument it breaks. Two more
// are kept where their other side is defined: exact_decimal's (its digits
// keep the scale in range, number_conversion.hpp) and field_reader.hpp's
// (the flags known ahead of a position, flagged_position.hpp).

#include <cstdint>
#include <limits>

#include "input/byte_word.hpp"

namespace sigdots {

// The text: one read of the file fills the buffer with this many bytes at
// most, and the stop byte after them has room for loads across it.
inline constexpr int text_buffer_bytes = 8192;
inline constexpr int read_ahead_bytes = 32;

// A field: at most field_limit characters are collected; a longer run goes
// on as the next field. Without a point or an exponent letter, a field of
// up to longest_32_bit_field characters is a 32-bit integer, one of up to
// longest_64_bit_field (or any that begins with an ampersand) a 64-bit
// integer, and a longer one is read as a floating number.
inline constexpr int field_limit = 67;
inline constexpr int longest_32_bit_field = 9;
inline constexpr int longest_64_bit_field = 18;

// The exact decimal path, Clinger's (number_conversion.hpp): an integer of
// digits up to largest_exact_integer times or over a power of ten up to
// 10^largest_exact_power_of_ten. always_exact_digits digits never exceed
// that integer, so the buffered tier need not test it; the collected tier
// takes collected_digits, as many as a 64-bit integer holds whatever they
// are, and tests it. A longer exponent than most_exponent_digits goes to
// from_chars; three digits keep the scale far from overflow.
inline constexpr std::uint64_t largest_exact_integer = std::uint64_t{1} << 53;
inline constexpr int largest_exact_power_of_ten = 22;
inline constexpr int always_exact_digits = 15;
inline constexpr int collected_digits = 19;
inline constexpr int most_exponent_digits = 3;

// The buffered tier (buffered_number.hpp): fields of up to classified_bytes
// characters, one SSE2 vector, classified at once; it loads up to
// buffered_read_bytes from a field's start, the exponent's digits as one
// word at most classified_bytes in.
inline constexpr int classified_bytes = 16;
inline constexpr int buffered_read_bytes = classified_bytes + word_bytes;

namespace reader_limits_detail {
constexpr std::uint64_t power(std::uint64_t base, int exponent) {
  std::uint64_t result = 1;
  for (int i = 0; i < exponent; ++i) result *= base;
  return result;
}
}  // namespace reader_limits_detail

// Every integer up to largest_exact_integer is an exact double.
static_assert(largest_exact_integer == std::uint64_t{1} << std::numeric_limits<double>::digits);
// 10^22 is 2^22 * 5^22, exact as a double while its odd part 5^22 fits the
// significand; 5^23 no longer does, so 22 is the largest.
static_assert(reader_limits_detail::power(5, largest_exact_power_of_ten) <= largest_exact_integer);
static_assert(reader_limits_detail::power(5, largest_exact_power_of_ten + 1) >
              largest_exact_integer);
static_assert(reader_limits_detail::power(10, always_exact_digits) <= largest_exact_integer);
// The collected digits are counted up in 64 bits without overflow.
static_assert(collected_digits <= std::numeric_limits<std::uint64_t>::digits10);

// A buffered integer takes the value that the rules give it only if the
// rules read it as an integer, not by its length as a floating number...
static_assert(classified_bytes <= longest_64_bit_field);
// ...and if neither integer rule wraps a decimal field, so that the 32-bit
// and the 64-bit rule give the same as the buffered tier's 64-bit integer.
static_assert(longest_32_bit_field <= std::numeric_limits<std::int32_t>::digits10);
static_assert(longest_64_bit_field <= std::numeric_limits<std::int64_t>::digits10);
// digit_run_value takes a run of up to two words, an exponent's run one.
static_assert(classified_bytes <= 2 * word_bytes);
static_assert(most_exponent_digits <= word_bytes);
// A field may start at the stop byte, and the buffered tier loads beyond it.
static_assert(read_ahead_bytes >= buffered_read_bytes);

}  // namespace sigdots
