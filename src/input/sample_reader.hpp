#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "input/file_entries.hpp"
#include "process/error_context.hpp"

namespace sigdots {

// Opens `file_name` (a path relative to the working directory) for reading
// as `file_number`. 0 on success; 2 when it cannot be opened for reading;
// 1 for a bad or busy file number, an empty name or a size that cannot be
// measured. Sets the current error number.
error_number open_for_reading(std::string_view file_name, std::int32_t file_number);

// truth_true (-1) when no character is left to read or the number is not
// open, truth_false (0) otherwise. Consumes nothing.
inline std::int32_t end_of_file(std::int32_t file_number) {
  file_entries::file_entry* const entry = file_entries::open_entry(file_number);
  return entry == nullptr || entry->reader.at_end() ? truth_true : truth_false;
}

// Binds the following read_number calls to `file_number`. 0, or 1 when the
// number is not open. Sets the current error number.
inline error_number begin_group(std::int32_t file_number) {
  file_entries::file_entry* const entry = file_entries::open_entry(file_number);
  if (entry == nullptr) return set_error_number(illegal_function_call);
  file_entries::bound_entry = entry;
  return set_error_number(no_error);
}

// Reads the next field of the bound file into `destination` (0 for an empty
// field, a field without a number, or the end of the text). Always 0.
[[gnu::always_inline]] inline error_number read_number(float& destination) {
  file_entries::file_entry* const bound = file_entries::bound_entry;
  destination = bound != nullptr && bound->open ? bound->reader.read_value() : 0.0f;
  return no_error;
}

// The whole text of `file_number`, when it is open, nothing of it has been
// read and it holds at least `smallest_bytes`, for reading in pieces
// (text_source.hpp); the file's own reading is then at its end, as after
// reading it through. Empty otherwise.
inline std::optional<file_text> take_unread_text(std::int32_t file_number,
                                                 std::int64_t smallest_bytes) {
  file_entries::file_entry* const entry = file_entries::open_entry(file_number);
  if (entry == nullptr) return std::nullopt;
  return entry->reader.take_unread_text(smallest_bytes);
}

// Closes `file_number`. 0, or 1 when it is not open or the platform's close
// fails; the number is free afterwards either way. Sets the current error
// number.
error_number close_file(std::int32_t file_number);

}  // namespace sigdots
