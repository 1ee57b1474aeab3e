#pragma once

// Runs of decimal digits in the text buffer, found and converted without a
// branch per digit: SSE2 flags the digits among sixteen characters at once,
// and a run of up to eight digits becomes its value by three
// multiplications on one 64-bit word (SIMD within a register). A caller
// has classified_bytes characters readable from the start of a run,
// whatever its length: the text buffer keeps room for them after its stop
// byte.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "input/byte_word.hpp"
#include "input/reader_limits.hpp"
#include "input/sse2.hpp"

namespace sigdots {

// classify_number_characters looks at one vector of characters.
static_assert(sizeof(__m128i) == classified_bytes);

// Bit i of each set for character i, i below classified_bytes.
struct number_characters {
  unsigned digits;
  unsigned points;
  // e, E, d and D.
  unsigned exponent_letters;
};

// The characters of a buffered number, sorted; any other character makes a
// field no buffered number (character_kinds.hpp says why d and D may be
// exponent letters here whatever stands before them).
inline number_characters classify_number_characters(const unsigned char* characters) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the intrinsic's own type.
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(characters));
  // Unsigned, the digits' values are 0 to 9 and every other character wraps
  // above 9.
  const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  const __m128i points = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'));
  // Setting bit 5 folds E onto e and D onto d, and nothing else onto them.
  const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  const __m128i letters = _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('e')),
                                       _mm_cmpeq_epi8(folded, _mm_set1_epi8('d')));
  return {static_cast<unsigned>(_mm_movemask_epi8(digits)),
          static_cast<unsigned>(_mm_movemask_epi8(points)),
          static_cast<unsigned>(_mm_movemask_epi8(letters))};
}

// Bits 0 to count - 1, count from 0 to classified_bytes.
constexpr unsigned low_bits(int count) { return (1U << count) - 1; }

// The value of the `count` digits (0 to 8) at `digits`, the first the most
// significant. Reads eight characters; those after the run count for nothing.
// One multiplication makes each digit and the next a pair, two more weigh
// the four pairs and add them up in the upper half of the word. For
// "12345678" (bytes shown highest first, the first character on the right):
//   characters - '0'     08 07 06 05 04 03 02 01
//   word * 10 + word>>8  80 78 67 56 45 34 23 12   (bytes, in decimal)
//   pairs 12, 34, 56, 78 in bytes 0, 2, 4, 6: bytes 0 and 4 times
//   100 + 10^6 << 32 give 12 * 10^6 + 56 * 100 = 12005600 in bits 32 to 63,
//   bytes 2 and 6 times 1 + 10^4 << 32 give 34 * 10^4 + 78 = 340078 there,
//   and the sum's bits 32 to 63 are 12345678.
// A run of three, "123", is shifted up to 03 02 01 00 00 00 00 00 first,
// as "00000123".
inline std::uint64_t short_digit_run_value(const unsigned char* digits, int count) {
  // A character below '0' after the run borrows only from the characters
  // after it, so the run's bytes come out as the digits' values.
  const std::uint64_t values = load_word(digits) - repeated('0');
  // The run to the top bytes, with zeros below it as leading zeros; the
  // characters after it drop out.
  std::uint64_t word = count == 0 ? 0 : values << (8 * (word_bytes - count));
  // Each byte and the one above it: the pairs, most significant digit in
  // the lower byte, land in the even bytes.
  word = word * 10 + (word >> 8);
  constexpr std::uint64_t pair_bytes = 0x000000FF000000FF;
  constexpr std::uint64_t first_pairs = 100 + (std::uint64_t{1000000} << 32);
  constexpr std::uint64_t second_pairs = 1 + (std::uint64_t{10000} << 32);
  return ((word & pair_bytes) * first_pairs + ((word >> 16) & pair_bytes) * second_pairs) >> 32;
}

// The same for 0 to 4 digits, in fewer steps on a 32-bit word: most
// numbers of a sample file have at most four digits before and after
// their point.
inline constexpr int quarter_word_digits = 4;
inline std::uint32_t four_digit_run_value(const unsigned char* digits, int count) {
  std::uint32_t characters = 0;
  std::memcpy(&characters, digits, sizeof characters);
  const std::uint32_t values = characters - 0x30303030U;
  // Shifted in 64 bits, no digit moves all the characters out.
  auto word =
      static_cast<std::uint32_t>(std::uint64_t{values} << (8 * (quarter_word_digits - count)));
  word = word * 10 + (word >> 8);
  // The two pairs, in bytes 0 and 2, meet in bits 16 to 31.
  constexpr std::uint32_t pair_bytes = 0x00FF00FF;
  constexpr std::uint32_t pairs = 1 + (100U << 16);
  return ((word & pair_bytes) * pairs) >> 16;
}

// The value of the `count` digits (0 to 16) at `digits`. Reads sixteen
// characters when there are more than eight digits.
inline std::uint64_t digit_run_value(const unsigned char* digits, int count) {
  if (count <= quarter_word_digits) return four_digit_run_value(digits, count);
  if (count <= word_bytes) return short_digit_run_value(digits, count);
  constexpr std::uint64_t beyond_eight_digits = 100000000;
  const int high_digits = count - word_bytes;
  return short_digit_run_value(digits, high_digits) * beyond_eight_digits +
         short_digit_run_value(digits + high_digits, word_bytes);
}

inline constexpr std::array<std::uint64_t, classified_bytes> integer_powers_of_ten = [] {
  std::array<std::uint64_t, classified_bytes> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

}  // namespace sigdots
