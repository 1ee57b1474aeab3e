#pragma once

// Most characters of a field are collected exactly as they are read. The
// field reader takes such runs straight from the text buffer, eight
// characters at a time, so that a typical number costs a few word
// operations and one branch instead of one table jump per character.

#include <algorithm>
#include <bit>
#include <cstdint>

namespace sigdots {

inline constexpr int plain_window_bytes = 8;

struct plain_run {
  int length;
  // A point, e or E among the run's characters.
  bool floating;
};

namespace plain_run_detail {

inline constexpr std::uint64_t ones = 0x0101010101010101;
inline constexpr std::uint64_t high_bits = ones * 0x80;
inline constexpr std::uint64_t lower_case_bit = ones * 0x20;

// High bit of each byte below `n` (n at most 128). Exact up to the first
// flagged byte; a borrow from it may flag bytes above, which is harmless
// when only the first flag or flags below a true one are looked at.
constexpr std::uint64_t bytes_below(std::uint64_t x, std::uint64_t n) {
  return (x - ones * n) & ~x & high_bits;
}

constexpr std::uint64_t bytes_equal(std::uint64_t x, std::uint64_t c) {
  return bytes_below(x ^ (ones * c), 1);
}

}  // namespace plain_run_detail

// `window` holds eight characters of the text, the first in its lowest byte.
// The run ends before the first character that a field does not collect as
// it is: blank, tab, comma, LF, CR, double quote, ampersand, d, D. Every
// other character below the comma ends it too, to keep the test short; the
// caller collects such a character one at a time. At most `limit` long.
constexpr plain_run plain_run_of(std::uint64_t window, int limit) {
  using namespace plain_run_detail;
  const std::uint64_t folded = window | lower_case_bit;
  const std::uint64_t stops = bytes_below(window, ',' + 1) | bytes_equal(folded, 'd');
  const int length = std::min(std::countr_zero(stops) / 8, limit);
  const std::uint64_t floating = bytes_equal(window, '.') | bytes_equal(folded, 'e');
  const std::uint64_t inside =
      length == plain_window_bytes ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
  return {length, (floating & inside) != 0};
}

}  // namespace sigdots
