#include "input/sample_reader.hpp"

#include "process/end_steps.hpp"

namespace sigdots {

using file_entries::entry_of;
using file_entries::file_entry;
using file_entries::is_file_number;
using file_entries::open_entry;

namespace {

// The end step that closes whatever the reader still has open; its results
// are ignored, since a number that is not open just gives 1 and the current
// error number no longer matters once the program ends. Registered by every
// successful open, and so in its place by the first (end_steps.hpp).
void close_all_files() {
  for (std::int32_t file_number = first_file_number; file_number <= last_file_number;
       ++file_number) {
    close_file(file_number);
  }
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
  if (entry.open) register_end_step(close_all_files);
  return set_error_number(result);
}

error_number close_file(std::int32_t file_number) {
  file_entry* const entry = open_entry(file_number);
  if (entry == nullptr) return set_error_number(illegal_function_call);
  const error_number result = entry->reader.close();
  entry->open = false;
  return set_error_number(result);
}

}  // namespace sigdots
