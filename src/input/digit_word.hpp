#pragma once

// Decimal digits eight at a time: the length of the run of digits at the
// start of a word and its value, with a few multiplications instead of a
// loop that branches on every digit. Most numbers of a sample file are
// short runs of varying length, where that branch is hard to predict.

#include <array>
#include <cstdint>

#include "input/byte_word.hpp"

namespace sigdots {

// The number of decimal digits at the start of `word`, 0 to 8.
constexpr int leading_digit_count(std::uint64_t word) {
  // The first flag of each test is exact, so the first of both is too.
  return bytes_before_flag(bytes_below(word, '0') | bytes_above(word, '9'));
}

// 10 to the power of a count of digits, 0 to 8.
inline constexpr std::array<std::uint32_t, word_bytes + 1> digits_scales = {
    1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};

// The value of the first `count` characters of `word`, which are decimal
// digits, for count 0 to 8; the first character is the most significant.
constexpr std::uint32_t leading_digits_value(std::uint64_t word, int count) {
  if (count == 0) return 0;
  // The digits have no borrow between them; whatever lies beyond them is
  // shifted out, and the shift puts zeros before them.
  std::uint64_t digits = (word - repeated('0')) << (8 * (word_bytes - count));
  // Bytes 0, 2, 4 and 6 then hold the pairs of digits, most significant first.
  digits = digits * 10 + (digits >> 8);
  // Pairs 1 and 3, and pairs 2 and 4, each weighted into the upper half.
  constexpr std::uint64_t pair_mask = 0x000000FF000000FF;
  constexpr std::uint64_t weights_1_3 = 100 + (std::uint64_t{1'000'000} << 32);
  constexpr std::uint64_t weights_2_4 = 1 + (std::uint64_t{10'000} << 32);
  return static_cast<std::uint32_t>(
      ((digits & pair_mask) * weights_1_3 + ((digits >> 16) & pair_mask) * weights_2_4) >> 32);
}

}  // namespace sigdots
