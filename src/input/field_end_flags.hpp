#pragma once

// Where the fields of a buffer of text may end, flagged for the whole buffer
// at once when it is filled. The reader then learns where a field ends from
// one look at the flags, without a scan of its characters: the scan of one
// field would otherwise stand between the start of each field and the
// next, and SSE2 flags sixteen characters in a few instructions.

#include <cstring>

#include "input/sse2.hpp"

namespace sigdots {

// One flag bit per character, the flags of character i in bit i % 8 of
// byte i / 8.
inline constexpr int characters_per_flag_byte = 8;
inline constexpr int flagged_block_bytes = 16;

// A character is flagged when it is at most a comma, except a plus: every
// character that ends a field or changes how it is cut, a few that do
// neither, and no character of a number (character_kinds.hpp says which,
// and why the few do no harm). Flags the characters from `text` on in
// blocks of sixteen, at least `count`, into `flags`.
inline void flag_field_ends(const unsigned char* text, int count, unsigned char* flags) {
  const __m128i highest_flagged = _mm_set1_epi8(',');
  const __m128i plus = _mm_set1_epi8('+');
  for (int first = 0; first < count; first += flagged_block_bytes) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the intrinsic's own type.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + first));
    const __m128i at_most_comma = _mm_cmpeq_epi8(_mm_min_epu8(bytes, highest_flagged), bytes);
    const __m128i ends = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, plus), at_most_comma);
    const auto block_flags = static_cast<unsigned short>(_mm_movemask_epi8(ends));
    std::memcpy(flags + first / characters_per_flag_byte, &block_flags, sizeof block_flags);
  }
}

}  // namespace sigdots
