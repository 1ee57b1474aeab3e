#pragma once

// The reading position in a buffer of text, with the field end flags of the
// buffer (flag_field_ends) and the flags ahead of the position, so that the
// reader learns where the field at the position ends from one word. The
// position moves only through this class, and every move keeps the flags
// ahead right: so no caller has a rule of its own to keep.

#include <bit>
#include <cstdint>
#include <cstring>

#include "input/field_end_flags.hpp"

namespace sigdots {

// The flags ahead are one 64-bit word, loaded from the flag byte of the
// position on and shifted down by the position's place in that byte, at
// most 7: so a look holds the flags of at least 57 characters.
inline constexpr int flags_known_ahead = 64 - (characters_per_flag_byte - 1);

// A buffer of `capacity` characters, positions 0 to capacity - 1.
template <int capacity>
class flagged_position {
 public:
  int offset() const { return position_; }

  void move_to(int position) {
    position_ = position;
    forget_flags_ahead();
  }
  void advance(int count) { move_to(position_ + count); }

  // Flags the buffer's first `count` characters afresh, after a fill; those
  // must end with a flagged one (characters_before_flag).
  void flag(const unsigned char* buffer, int count) {
    flag_field_ends(buffer, count, flags_);
    forget_flags_ahead();
  }

  // How many characters from the position on come before the first flagged
  // one; a count from flags_known_ahead on stands for any number from there
  // on. The buffer must hold a flagged character at or after the position.
  int characters_before_flag() {
    if (flags_ahead_ == 0) look_ahead();
    // The top bit spares the count its test for no flag at all.
    constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;
    return std::countr_zero(flags_ahead_ | top_bit);
  }

  // Takes the `length` characters before the first flagged one and that
  // one, with length from characters_before_flag. Shifting the flags ahead
  // along is one step, where a new look would take several, and every
  // field waits for the end of the one before.
  void advance_past_flag(int length) {
    position_ += length + 1;
    flags_ahead_ >>= length + 1;
  }

 private:
  // The invariant of flags_ahead_: bit i is the flag of the character at
  // position_ + i, for the first flags_known_ahead bits after a look and for
  // fewer after advance_past_flag; every bit not known is 0. "The flag" is
  // current only up to the flagged character that the buffer's owner keeps
  // at or after every position (text_source's stop byte): `flag` refreshes
  // the blocks up to it, and the flags beyond are left from an earlier,
  // longer fill. That is harmless, since the first flag at or after the
  // position lies at or before that character, and the first flag is the
  // only one read. So a word that is not 0 shows the first flag exactly, and
  // 0 means "look again".
  void forget_flags_ahead() { flags_ahead_ = 0; }
  void look_ahead() {
    const auto position = static_cast<unsigned>(position_);
    std::memcpy(&flags_ahead_, flags_ + position / characters_per_flag_byte, sizeof flags_ahead_);
    flags_ahead_ >>= position % characters_per_flag_byte;
  }

  int position_ = 0;
  std::uint64_t flags_ahead_ = 0;
  // flag_field_ends writes whole blocks; a look loads a word from the flag
  // byte of the last position on.
  static constexpr int flagged_characters =
      (capacity + flagged_block_bytes - 1) / flagged_block_bytes * flagged_block_bytes;
  unsigned char flags_[flagged_characters / characters_per_flag_byte + sizeof(std::uint64_t)] = {};
};

}  // namespace sigdots
