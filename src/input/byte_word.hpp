#pragma once

// Eight characters of text in one 64-bit word, the first character in the
// lowest byte, tested all at once: SIMD within a register, after Lamport's
// "Multiple Byte Processing with Full-Word Instructions" (1975). Each test
// flags a byte by its high bit. The lowest flag is always true, and a false
// flag only ever sits directly above another flag (the proof is at
// bytes_below): so "a flag among the lowest k bytes" is exact for every k,
// and that is all any caller asks (bytes_before_flag, and plain_run_of's
// test for a floating letter). Flags above the lowest one mean nothing on
// their own. A word is loaded from any eight readable bytes; the callers say
// why theirs are.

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

// Bytes below `n`, for n at most 128: the well-known "hasless" bit hack,
// "haszero" for n = 1. Subtracting n from every byte at once sets the high
// bit of a byte below n, which borrows from the byte above it; the mask of
// ~word drops the bytes whose own high bit was set, 128 and above.
//
// Why the lowest flag is true and a false flag sits on another: below the
// lowest byte that is below n nothing borrows, so every byte there comes
// out exact and unflagged, and that byte itself is flagged. Above it, a
// byte x that receives a borrow becomes x - n - 1: its high bit is set
// only for x = n (for x above n it stays below 128, and x of 128 or more
// is masked), and it received the borrow because the byte below it went
// below zero, which makes that byte, itself under 128, come out at 128 or
// more: flagged. So a false flag is a byte equal to n, directly above a
// flagged byte. (That takes n below 128; for n = 128 no unmasked byte
// equals n, and there are no false flags at all.)
//
// For "1,-2\n345" and n = '-' (0x2D, the test of plain_run_of):
//   word                 35 34 33 0A 32 2D 2C 31   (the first character right)
//   word - 0x2D in each  08 07 05 DD 04 FF FF 04   (the comma borrows from '-')
//   & ~word & high bits  00 00 00 80 00 80 80 00
// The comma (byte 1) and the LF (byte 4) are flagged truly; the minus
// (byte 2), equal to n, is flagged falsely by the comma's borrow, directly
// above the comma's flag, and below the LF's true one. bytes_before_flag
// gives 1, which is exact.
constexpr std::uint64_t bytes_below(std::uint64_t word, unsigned char n) {
  using namespace byte_word_detail;
  return (word - ones * n) & ~word & high_bits;
}

// A byte equal to `c` is a zero byte of the word xor c in every byte.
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
