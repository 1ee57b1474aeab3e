#pragma once

// The load loop: groups of four numbers from an open sample file into the
// sample table, and the sample count that sets how many dots are drawn.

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

// The table entry that a group's first number selects: the nearest integer,
// ties to the even neighbour, or none when that is outside 0 to 10000 (below
// -0.5, above 10000.5, infinite or NaN).
std::optional<std::size_t> sample_table_index(float first_value);

// Reads groups from `file_number` (already open) until its end-of-file test
// gives true, then sets sample_count. A group whose first number selects no
// entry is read whole, its second and third numbers into their places as
// in every group, but writes no table entry and leaves sample_index, and so
// the count, to the groups before it. Ends the program at a pending
// interrupt or termination request, at the safe points of the load
// (fault_signals.hpp).
void load_samples(loaded_samples& samples, std::int32_t file_number);

}  // namespace sigdots
