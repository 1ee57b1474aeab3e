#pragma once

// The reader's open files, one entry per file number, and the file that the
// latest begin group bound: a header of their own, so that sample_reader.hpp
// can define end of file, begin group and read number inline on them. The
// load loop calls the first two for every group and read number for every
// field; inlined, they melt into the loop. As calls they cost a sixth of
// the instructions spent on each line of a large file.

#include <array>
#include <cstdint>

#include "input/field_reader.hpp"

namespace sigdots {

// File numbers 1 to 255 name the reader's file entries; any other number is
// never open. The program itself only ever opens number 1, but the numbers
// are the reader's rule, and the table of 255 entries is what keeps every
// one of them valid.
inline constexpr std::int32_t first_file_number = 1;
inline constexpr std::int32_t last_file_number = 255;

namespace file_entries {

struct file_entry {
  bool open = false;
  field_reader reader;
};

// Static and all zero at start: no file is open, and nothing is allocated
// while reading.
inline std::array<file_entry, last_file_number - first_file_number + 1> entries;

// The entry of the file number named by the latest begin group, none at
// start. It stays as it is when that file is closed: read number then finds
// no open file and gives 0.
inline file_entry* bound_entry = nullptr;

inline bool is_file_number(std::int32_t file_number) {
  return file_number >= first_file_number && file_number <= last_file_number;
}

inline file_entry& entry_of(std::int32_t file_number) {
  return entries[static_cast<unsigned>(file_number - first_file_number)];
}

inline file_entry* open_entry(std::int32_t file_number) {
  if (!is_file_number(file_number)) return nullptr;
  file_entry& entry = entry_of(file_number);
  return entry.open ? &entry : nullptr;
}

}  // namespace file_entries
}  // namespace sigdots
