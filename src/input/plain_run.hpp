#pragma once

// Most characters of a field are collected exactly as they are read. The
// field reader takes such runs straight from the text buffer, a word of
// eight characters at a time, so that a typical number costs a few word
// operations instead of a table look-up and branches per character.

#include <algorithm>
#include <cstdint>

#include "input/byte_word.hpp"

namespace sigdots {

struct plain_run {
  int length;
  // A point, e or E among the run's characters.
  bool floating;
};

// The run at the start of `word`, at most `limit` long: it ends before the
// first byte up to the comma, d or D, which takes in every character that a
// field does not collect as it is, and some that it does (character_kinds.hpp
// says why that serves).
constexpr plain_run plain_run_of(std::uint64_t word, int limit) {
  // Setting bit 5 folds upper case letters onto lower case; only D and d
  // fold to d, only E and e to e.
  const std::uint64_t folded = word | repeated(0x20);
  const std::uint64_t stops = bytes_below(word, ',' + 1) | bytes_equal(folded, 'd');
  const int length = std::min(bytes_before_flag(stops), limit);
  const std::uint64_t floating = bytes_equal(word, '.') | bytes_equal(folded, 'e');
  // Exact though the flags above the first may be false: a flag among the
  // run's bytes means a point or an e among them (byte_word.hpp).
  return {length, (floating & low_bytes(length)) != 0};
}

}  // namespace sigdots
