#pragma once

// The file calls of the text layer, which the platforms spell differently:
// a file opened for reading its bytes unchanged, its size, its bytes in
// order, its closing.

#include <cstddef>
#include <cstdint>

#include "process/error_context.hpp"

namespace sigdots::file_access {

// Opens the file at `path` (terminated) for reading and measures its size
// in bytes. file_not_found when it cannot be opened, is a directory, or
// cannot be read from its start; illegal_function_call when its size cannot
// be measured (a pipe). Nothing stays open then.
error_number open_for_reading(const char* path, int& descriptor, std::int64_t& size_bytes);

// Up to `count` bytes into `bytes`; 0 at the end, negative on failure.
std::int64_t read_bytes(int descriptor, unsigned char* bytes, std::size_t count);

// illegal_function_call when the platform reports a failed close.
error_number close(int descriptor);

}  // namespace sigdots::file_access
