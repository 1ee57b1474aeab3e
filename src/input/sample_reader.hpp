#pragma once

#include <cstdint>
#include <string_view>

#include "app/error_context.hpp"

namespace sigdots {

// File numbers 1 to 255 name the reader's file entries; any other number is
// never open.
inline constexpr std::int32_t first_file_number = 1;
inline constexpr std::int32_t last_file_number = 255;

// Opens `file_name` (a path relative to the working directory) for reading
// as `file_number`. 0 on success; 2 when it cannot be opened for reading;
// 1 for a bad or busy file number, an empty name or a size that cannot be
// measured. Sets the current error number.
error_number open_for_reading(std::string_view file_name, std::int32_t file_number);

// truth_true (-1) when no character is left to read or the number is not
// open, truth_false (0) otherwise. Consumes nothing.
std::int32_t end_of_file(std::int32_t file_number);

// Binds the following read_number calls to `file_number`. 0, or 1 when the
// number is not open. Sets the current error number.
error_number begin_group(std::int32_t file_number);

// Reads the next field of the bound file into `destination` (0 for an empty
// field, a field without a number, or the end of the text). Always 0.
error_number read_number(float& destination);

// Closes `file_number`. 0, or 1 when it is not open. Sets the current error
// number.
error_number close_file(std::int32_t file_number);

}  // namespace sigdots
