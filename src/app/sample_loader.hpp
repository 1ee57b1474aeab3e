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

// A group's first number taken to the nearest integer, ties to the even
// neighbour, as an unsigned number: an index of the table, 0 to 10000,
// exactly when the number lies from -0.5 to 10000.5; above 10000 for every
// other number, since the conversion gives a negative integer for one below
// -0.5 and the lowest 32-bit integer for one beyond 32 bits, infinities and
// NaN among them. One instruction, where the library's nearbyint is a
// call; it rounds by the current mode, which start-up sets to nearest with
// ties to even: 2.5 gives 2, 3.5 gives 4, -0.5 gives 0, 10000.5 gives 10000.
inline std::uint32_t rounded_first_value(float first_value) {
  return static_cast<std::uint32_t>(_mm_cvtss_si32(_mm_set_ss(first_value)));
}

// The table entry that a group's first number selects: the nearest integer,
// ties to the even neighbour, or none when that is outside 0 to 10000
// (below -0.5, above 10000.5, infinite or NaN).
inline std::optional<std::size_t> sample_table_index(float first_value) {
  const std::uint32_t rounded = rounded_first_value(first_value);
  if (rounded >= sample_table_size) return std::nullopt;
  return rounded;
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
