#include "load_check.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstddef>

#include "app/error_context.hpp"
#include "app/sample_loader.hpp"
#include "input/sample_reader.hpp"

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

std::string check_loaded(const loaded_samples& samples) {
  const float count = samples.sample_count;
  if (!std::isfinite(count)) return "the sample count is not finite";
  if (count > highest_sample_count) return "the sample count is above 10001.5";
  if (count < lowest_sample_count) return "the sample count is below 0.5";
  if (count != static_cast<float>(1.0L + static_cast<long double>(samples.sample_index))) {
    return "the sample count is not one more than the last first number";
  }
  if (!guard_intact(guarded.before) || !guard_intact(guarded.after)) {
    return "something was written beside the loaded samples";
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
  if (std::string found = check_loaded(guarded.samples); !found.empty()) return found;
  return check_reader_ends(sample_file, bytes.size());
}

}  // namespace sigdots::fuzz
