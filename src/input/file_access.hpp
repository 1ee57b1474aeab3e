#pragma once

// The file calls of the text layer, which the platforms spell differently:
// a file opened for reading its bytes unchanged, its size, its bytes from
// an offset (so that several threads read pieces of it at once, each from
// its own place), its closing.

#include <cstddef>
#include <cstdint>

#include "process/error_context.hpp"

namespace sigdots::file_access {

// Opens the file at `path` (terminated) for reading and measures its size
// in bytes. file_not_found when it cannot be opened, is a directory, or
// cannot be read from its start; illegal_function_call when its size cannot
// be measured (a pipe). Nothing stays open then.
error_number open_for_reading(const char* path, int& descriptor, std::int64_t& size_bytes);

// Up to `count` bytes from byte `offset` of the file on into `bytes`; 0 at
// the end, negative on failure. Leaves no position behind that a read of
// another thread would depend on.
std::int64_t read_bytes_at(int descriptor, std::int64_t offset, unsigned char* bytes,
                           std::size_t count);

// The processors that this process may run on: how many threads can read
// at once.
int usable_processors();

// illegal_function_call when the platform reports a failed close.
error_number close(int descriptor);

}  // namespace sigdots::file_access
