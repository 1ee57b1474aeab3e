#include "load_check.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

#include "app/sample_loader.hpp"
#include "app/sample_loader_pieces.hpp"
#include "float_bits.hpp"
#include "input/sample_reader.hpp"
#include "process/error_context.hpp"
#include "reference_fields.hpp"
#include "reference_value.hpp"

namespace sigdots::fuzz {
namespace {

constexpr std::int32_t file_number = 1;

// The sample count may reach one more than the highest first number that
// still selects an entry, 10000.5.
constexpr float highest_sample_count = 10001.5f;
constexpr float lowest_sample_count = 0.5f;

// A stray write just past either end of the loaded samples lands in a guard.
constexpr std::size_t guard_words = 8;
constexpr std::uint64_t guard_pattern = 0xa5a5'5a5a'a5a5'5a5aULL;
using guard = std::array<std::uint64_t, guard_words>;

struct guarded_samples {
  guard before;
  loaded_samples samples;
  guard after;
};

// Static, like the program's own samples: 40 kB is too much for the stack
// of the fuzzer's thread under AddressSanitizer.
guarded_samples guarded;

bool write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written <= 0) break;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return ::close(fd) == 0 && bytes.empty();
}

bool guard_intact(const guard& g) {
  for (const std::uint64_t word : g) {
    if (word != guard_pattern) return false;
  }
  return true;
}

// The load loop over a plain character-at-a-time reading of the same bytes,
// for values that come from outside the program's reader and loader.
struct plain_load {
  sample_table table{};
  float sample_index = 0;
  float second_value = 0;
  float third_value = 0;
  float sample_count = 0;
};

// Static for the same reason as the guarded samples.
plain_load plain;

void load_plainly(std::span<const std::uint8_t> bytes) {
  plain = plain_load{};
  reference_fields fields(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  while (!fields.at_end()) {
    const float first_value = reference_value(fields.read_field());
    plain.second_value = reference_value(fields.read_field());
    plain.third_value = reference_value(fields.read_field());
    const float fourth_value = reference_value(fields.read_field());
    // Nearest, ties to even, is the default rounding mode.
    if (first_value >= -0.5f && first_value <= 10000.5f) {
      plain.table[static_cast<std::size_t>(std::nearbyint(first_value))] = fourth_value;
      plain.sample_index = first_value;
    }
  }
  // A first number that selects an entry lies within ±10000.5, and adding 1
  // to it in single precision rounds once, as the sum in extended precision
  // rounded to single does: its bits below a 64-bit significand are far
  // below half a unit of the single result.
  plain.sample_count = 1.0f + plain.sample_index;
}

std::string check_loaded(const loaded_samples& samples) {
  const float count = samples.sample_count;
  if (!std::isfinite(count)) return "the sample count is not finite";
  if (count > highest_sample_count) return "the sample count is above 10001.5";
  if (count < lowest_sample_count) return "the sample count is below 0.5";
  if (!guard_intact(guarded.before) || !guard_intact(guarded.after)) {
    return "something was written beside the loaded samples";
  }
  if (!same_value(count, plain.sample_count)) {
    return "the sample count is not that of the plain reading, " + describe(plain.sample_count) +
           ", but " + describe(count);
  }
  if (!same_value(samples.sample_index, plain.sample_index) ||
      !same_value(samples.second_value, plain.second_value) ||
      !same_value(samples.third_value, plain.third_value)) {
    return "the last group's numbers are not those of the plain reading";
  }
  // Equal bits are the same value; only a table that differs somewhere is
  // gone through entry by entry.
  if (std::memcmp(samples.table.data(), plain.table.data(), sizeof samples.table) == 0) return {};
  for (std::size_t i = 0; i < sample_table_size; ++i) {
    if (!same_value(samples.table[i], plain.table[i])) {
      return "entry " + std::to_string(i) + " is " + describe(samples.table[i]) +
             ", the plain reading gives " + describe(plain.table[i]);
    }
  }
  return {};
}

// Every field read before the end consumes at least one byte, so a text of
// n bytes ends after at most n fields, and the end is for good.
std::string check_reader_ends(const std::filesystem::path& path, std::size_t size_bytes) {
  if (open_for_reading(path.string(), file_number) != no_error) {
    return "the sample file does not open a second time";
  }
  std::size_t fields = 0;
  float value = 0;
  while (end_of_file(file_number) != truth_true) {
    if (++fields > size_bytes) {
      close_file(file_number);
      return "more fields than bytes: the reader does not come to its end";
    }
    read_number(value);
  }
  read_number(value);
  const bool stays_at_end = value == 0.0f && end_of_file(file_number) == truth_true;
  if (close_file(file_number) != no_error) return "the second close fails";
  if (!stays_at_end) return "a read after the end gives a number or leaves the end";
  return {};
}

// Static for the same reason as the guarded samples.
loaded_samples in_pieces;

bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool same_load(const loaded_samples& a, const loaded_samples& b) {
  return same_bits(a.sample_count, b.sample_count) && same_bits(a.sample_index, b.sample_index) &&
         same_bits(a.second_value, b.second_value) && same_bits(a.third_value, b.third_value) &&
         std::memcmp(a.table.data(), b.table.data(), sizeof a.table) == 0;
}

struct piece_split {
  std::int64_t piece_bytes;
  int threads;
};

// The load in pieces gives to the bit what the load loop's one pass gave:
// pieces of one byte for a short text, else a few dozen pieces read on the
// calling thread alone, and a few read on it and two more.
std::string check_pieces(const std::filesystem::path& path, const loaded_samples& one_pass,
                         std::size_t size_bytes) {
  constexpr std::size_t short_text_bytes = 64;
  const auto size = static_cast<std::int64_t>(size_bytes);
  const std::array<piece_split, 2> splits = {{
      {size_bytes <= short_text_bytes ? 1 : size / 29 + 1, 1},
      {size / 5 + 1, 3},
  }};
  for (const piece_split& split : splits) {
    if (open_for_reading(path.string(), file_number) != no_error) {
      return "the sample file does not open for the load in pieces";
    }
    const std::optional<file_text> text = take_unread_text(file_number, 0);
    in_pieces = loaded_samples{};
    if (text) load_in_pieces(in_pieces, *text, split.piece_bytes, split.threads);
    const bool at_end = end_of_file(file_number) == truth_true;
    if (close_file(file_number) != no_error) return "the close after the load in pieces fails";
    if (!text) return "the unread text is not there to read in pieces";
    if (!at_end) return "the file is not at its end after the load in pieces";
    if (!same_load(in_pieces, one_pass)) {
      return "pieces of " + std::to_string(split.piece_bytes) + " bytes on " +
             std::to_string(split.threads) + " threads load other samples than one pass";
    }
  }
  return {};
}

}  // namespace

std::string load_violation(std::span<const std::uint8_t> bytes,
                           const std::filesystem::path& sample_file) {
  if (!write_file(sample_file, bytes)) return "the sample file cannot be written";
  guarded.before.fill(guard_pattern);
  guarded.after.fill(guard_pattern);
  guarded.samples = loaded_samples{};

  if (open_for_reading(sample_file.string(), file_number) != no_error) {
    return "the sample file does not open";
  }
  load_samples(guarded.samples, file_number);
  const bool loop_reached_the_end = end_of_file(file_number) == truth_true;
  if (close_file(file_number) != no_error) return "the close after loading fails";
  if (!loop_reached_the_end) return "the load loop ended before the end of the file";
  load_plainly(bytes);
  if (std::string found = check_loaded(guarded.samples); !found.empty()) return found;
  if (std::string found = check_pieces(sample_file, guarded.samples, bytes.size());
      !found.empty()) {
    return found;
  }
  return check_reader_ends(sample_file, bytes.size());
}

}  // namespace sigdots::fuzz
