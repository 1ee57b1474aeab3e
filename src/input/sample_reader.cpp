#include "input/sample_reader.hpp"

#include <array>

#include "input/field_reader.hpp"

namespace sigdots {
namespace {

struct file_entry {
  bool open = false;
  field_reader reader;
};

// Static and all zero at start: no file is open, and nothing is allocated
// while reading.
std::array<file_entry, last_file_number - first_file_number + 1> entries;

// The entry of the file number named by the latest begin group, none at
// start. It stays as it is when that file is closed: read number then finds
// no open file and gives 0.
file_entry* bound_entry = nullptr;

bool is_file_number(std::int32_t file_number) {
  return file_number >= first_file_number && file_number <= last_file_number;
}

file_entry& entry_of(std::int32_t file_number) {
  return entries[static_cast<unsigned>(file_number - first_file_number)];
}

file_entry* open_entry(std::int32_t file_number) {
  if (!is_file_number(file_number)) return nullptr;
  file_entry& entry = entry_of(file_number);
  return entry.open ? &entry : nullptr;
}

}  // namespace

error_number open_for_reading(std::string_view file_name, std::int32_t file_number) {
  if (!is_file_number(file_number) || file_name.empty()) {
    return set_error_number(illegal_function_call);
  }
  file_entry& entry = entry_of(file_number);
  if (entry.open) return set_error_number(illegal_function_call);
  const error_number result = entry.reader.open(file_name);
  entry.open = result == no_error;
  return set_error_number(result);
}

std::int32_t end_of_file(std::int32_t file_number) {
  file_entry* const entry = open_entry(file_number);
  return entry == nullptr || entry->reader.at_end() ? truth_true : truth_false;
}

error_number begin_group(std::int32_t file_number) {
  file_entry* const entry = open_entry(file_number);
  if (entry == nullptr) return set_error_number(illegal_function_call);
  bound_entry = entry;
  return set_error_number(no_error);
}

error_number read_number(float& destination) {
  const bool bound = bound_entry != nullptr && bound_entry->open;
  destination = bound ? bound_entry->reader.read_value() : 0.0f;
  return no_error;
}

error_number close_file(std::int32_t file_number) {
  file_entry* const entry = open_entry(file_number);
  if (entry == nullptr) return set_error_number(illegal_function_call);
  entry->reader.close();
  entry->open = false;
  return set_error_number(no_error);
}

}  // namespace sigdots
