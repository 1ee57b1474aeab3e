#include "app/sample_loader.hpp"

#include <algorithm>

#include "app/sample_loader_pieces.hpp"
#include "input/file_access.hpp"
#include "input/sample_reader.hpp"
#include "process/error_context.hpp"
#include "process/fault_signals.hpp"

namespace sigdots {

void count_samples(loaded_samples& samples) {
  // The sum in extended precision, rounded once to single precision.
  samples.sample_count = static_cast<float>(1.0L + static_cast<long double>(samples.sample_index));
}

namespace {

void load_in_one_pass(loaded_samples& samples, std::int32_t file_number) {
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
  count_samples(samples);
}

}  // namespace

void load_samples(loaded_samples& samples, std::int32_t file_number) {
  const int processors = file_access::usable_processors();
  const std::optional<file_text> text =
      processors > 1 ? take_unread_text(file_number, piece_load_smallest_bytes) : std::nullopt;
  if (text) {
    const int threads = std::min(processors, most_reading_threads);
    load_in_pieces(samples, *text, load_piece_bytes(text->size_bytes, threads), threads);
  } else {
    load_in_one_pass(samples, file_number);
  }
  // A request that stopped the reading ends the program here, before the
  // samples that it left incomplete are drawn.
  end_if_signalled();
}

}  // namespace sigdots
