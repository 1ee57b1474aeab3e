#pragma once

// The load loop: groups of four numbers from an open sample file into the
// sample table, and the sample count that sets how many dots are drawn.

#include <xmmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace sigdots {

inline constexpr std::size_t sample_table_size = 10001;

using sample_table = std::array<float, sample_table_size>;

struct loaded_samples {
  sample_table table{};
  // Field 1 of the last group that selected an entry, as read.
  float sample_index = 0;
  // Fields 2 and 3 of the group being read, never used.
  float second_value = 0;
  float third_value = 0;
  // N: 1 + sample_index, so one dot for each index 0 to N - 1.
  float sample_count = 0;
};

// All bits set when a group's first number selects a table entry, from -0.5
// to 10000.5; none below or above, for infinities and for NaN. Made of the
// SSE unit's compare masks, which the compiler keeps as they are: the load
// in pieces asks it for every field, where half of the fields are values
// whose sign no branch guess could follow.
inline std::uint32_t table_index_mask(float first_value) {
  // Exactly halfway between the last index and the next, which still rounds
  // down to the last index (10000 is even).
  constexpr float highest_first_value = static_cast<float>(sample_table_size - 1) + 0.5f;
  constexpr float lowest_first_value = -0.5f;
  const __m128 value = _mm_set_ss(first_value);
  // Each compare is false for NaN.
  const __m128 inside = _mm_and_ps(_mm_cmpge_ss(value, _mm_set_ss(lowest_first_value)),
                                   _mm_cmple_ss(value, _mm_set_ss(highest_first_value)));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_castps_si128(inside)));
}

// The table entry that a group's first number selects: the nearest integer,
// ties to the even neighbour, or `none` when table_index_mask is clear.
// Without a branch.
inline std::size_t sample_table_index_or(float first_value, std::uint32_t mask, std::size_t none) {
  // The conversion rounds by the current mode, which start-up sets to
  // nearest with ties to even: 2.5 gives 2, 3.5 gives 4, -0.5 gives 0. One
  // instruction, where the library's nearbyint is a call for every group.
  const auto rounded = static_cast<std::uint32_t>(_mm_cvtss_si32(_mm_set_ss(first_value)));
  return (rounded & mask) | (static_cast<std::uint32_t>(none) & ~mask);
}

// The same with no entry for none: outside 0 to 10000 (below -0.5, above
// 10000.5, infinite or NaN).
inline std::optional<std::size_t> sample_table_index(float first_value) {
  if (table_index_mask(first_value) == 0) return std::nullopt;
  return static_cast<std::size_t>(_mm_cvtss_si32(_mm_set_ss(first_value)));
}

// Reads groups from `file_number` (already open) until its end-of-file test
// gives true, then sets sample_count. A group whose first number selects no
// entry is read whole, its second and third numbers into their places as
// in every group, but writes no table entry and leaves sample_index, and so
// the count, to the groups before it. A large file that nothing has been
// read of yet is read in pieces on every processor the process may use, to
// the same result (sample_loader_pieces.hpp). Ends the program at a pending
// interrupt or termination request, at the safe points of the load
// (fault_signals.hpp).
void load_samples(loaded_samples& samples, std::int32_t file_number);

// Sets sample_count from sample_index, once the groups are loaded.
void count_samples(loaded_samples& samples);

}  // namespace sigdots
