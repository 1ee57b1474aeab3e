#include "app/sample_loader.hpp"

#include <xmmintrin.h>

#include "input/sample_reader.hpp"
#include "process/error_context.hpp"
#include "process/fault_signals.hpp"

namespace sigdots {
namespace {

// Exactly halfway between the last index and the next, which still rounds
// down to the last index (10000 is even).
constexpr float highest_first_value = static_cast<float>(sample_table_size - 1) + 0.5f;
constexpr float lowest_first_value = -0.5f;

}  // namespace

std::optional<std::size_t> sample_table_index(float first_value) {
  // Written so that NaN fails it too.
  if (!(first_value >= lowest_first_value && first_value <= highest_first_value)) {
    return std::nullopt;
  }
  // The conversion rounds by the current mode, which start-up sets to
  // nearest with ties to even: 2.5 gives 2, 3.5 gives 4, -0.5 gives 0. One
  // instruction, where the library's nearbyint is a call for every group.
  return static_cast<std::size_t>(_mm_cvtss_si32(_mm_set_ss(first_value)));
}

void load_samples(loaded_samples& samples, std::int32_t file_number) {
  while (end_of_file(file_number) != truth_true) {
    end_if_signalled();
    begin_group(file_number);
    float first_value = 0;
    read_number(first_value);
    read_number(samples.second_value);
    read_number(samples.third_value);
    if (const std::optional<std::size_t> index = sample_table_index(first_value)) {
      samples.sample_index = first_value;
      read_number(samples.table[*index]);
    } else {
      float discarded = 0;
      read_number(discarded);
    }
  }
  // The sum in extended precision, rounded once to single precision.
  samples.sample_count = static_cast<float>(1.0L + static_cast<long double>(samples.sample_index));
}

}  // namespace sigdots
