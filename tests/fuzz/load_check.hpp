#pragma once

// What must hold after the program has loaded any sample file whatever: the
// load loop ends, the sample count stays a finite number that keeps the
// drawing inside the sample table, nothing is written beside the table, the
// table, the last group's numbers and the count are those of a plain
// character-at-a-time reading of the same bytes, the load in pieces gives
// the same as the one pass, and the reader reaches its end after at most
// one field per byte and stays there. The fuzzer runs it on arbitrary bytes, a
// unit test on the inputs kept from it.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace sigdots::fuzz {

// Writes `bytes` to `sample_file`, loads it with the program's load loop,
// reads the bytes plainly, loads it in pieces and reads the file once more
// field by field. Empty when everything held;
// otherwise what did not.
std::string load_violation(std::span<const std::uint8_t> bytes,
                           const std::filesystem::path& sample_file);

}  // namespace sigdots::fuzz
