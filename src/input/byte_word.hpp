#pragma once

// Eight characters of text in one 64-bit word, the first character in the
// lowest byte, tested all at once. Each test flags a byte by its high bit.
// The flags are exact up to the first flagged byte; a borrow or carry from
// it may flag bytes above, so only the first flag, or flags below a true
// one, may be relied on.

#include <bit>
#include <cstdint>
#include <cstring>

namespace sigdots {

static_assert(std::endian::native == std::endian::little,
              "a loaded word must hold its first character in the lowest byte");

inline constexpr int word_bytes = 8;

namespace byte_word_detail {
inline constexpr std::uint64_t ones = 0x0101010101010101;
inline constexpr std::uint64_t high_bits = ones * 0x80;
}  // namespace byte_word_detail

inline std::uint64_t load_word(const void* characters) {
  std::uint64_t word = 0;
  std::memcpy(&word, characters, word_bytes);
  return word;
}

// Every byte holding `c`.
constexpr std::uint64_t repeated(unsigned char c) { return byte_word_detail::ones * c; }

// Bytes below `n`, for n at most 128.
constexpr std::uint64_t bytes_below(std::uint64_t word, unsigned char n) {
  using namespace byte_word_detail;
  return (word - ones * n) & ~word & high_bits;
}

constexpr std::uint64_t bytes_equal(std::uint64_t word, unsigned char c) {
  return bytes_below(word ^ repeated(c), 1);
}

// The number of bytes before the first flagged one, 8 when none is.
constexpr int bytes_before_flag(std::uint64_t flags) { return std::countr_zero(flags) / 8; }

// A mask of the lowest `count` bytes, count from 0 to 8.
constexpr std::uint64_t low_bytes(int count) {
  return count >= word_bytes ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
}

}  // namespace sigdots
