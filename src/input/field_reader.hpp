#pragma once

// Cuts the text of one open file into fields. A field ends at a comma, a line
// end, a blank or tab after its characters, the end of the text, or after
// its 67th character; blanks and tabs around it are skipped together with
// one comma or line end that follows. The one character read too far at the
// end of a field goes back to the text and begins the next one.
//
// Most fields are short decimal numbers, which are converted where they lie
// in the text buffer; any other field goes through the rules one character
// at a time, its plain runs taken a word at a time.

#include <cstdint>
#include <optional>
#include <string_view>

#include "input/buffered_number.hpp"
#include "input/number_conversion.hpp"
#include "input/text_source.hpp"
#include "process/error_context.hpp"

namespace sigdots {

// The field's length is exact wherever a buffered field may end.
static_assert(flags_known_ahead > classified_bytes);

class field_reader {
 public:
  // As text_source::open.
  error_number open(std::string_view path);
  // As text_source::close.
  error_number close() { return source_.close(); }
  // As text_source's.
  std::optional<file_text> take_unread_text(std::int64_t smallest_bytes) {
    return source_.take_unread_text(smallest_bytes);
  }
  void open_piece(file_text text, std::int64_t begin, std::int64_t end) {
    source_.open_piece(text, begin, end);
  }
  bool cut() const { return source_.cut(); }

  // The value of the next field: collected_value of the field that
  // read_field would collect, taken from the buffer where it can be.
  // Inlined, like read number around it, into the load loop, which then
  // keeps the conversion's registers for all four numbers of a group,
  // rather than each call saving and restoring them.
  [[gnu::always_inline]] float read_value() {
    float value = 0;
    if (take_buffered_value(value)) return value;
    return collected_value(read_field());
  }

  // Collects the next field by the rules; an empty field at the end of the
  // text. The field stays valid until the next call.
  const collected_field& read_field();

  // True when no character is left to read. Consumes nothing.
  bool at_end() { return source_.exhausted(); }

 private:
  // A field of buffered_value's form ended by a comma, an LF or a CR LF
  // pair, which goes with it: converted where it lies in the buffer, it
  // gives collected_value's value of the field. For anything else it
  // returns false and consumes nothing.
  bool take_buffered_value(float& value);

  text_source source_;
  collected_field field_;
};

// Where a field ends on the fast path, in one place. The end comes from
// flags of the buffer, set when it is filled, not from the field's
// characters, so that the next field's reading need not wait for this
// one's: the work on each field's characters then overlaps with the next.
// Traced for the file "7,-1.5\r\n" and its second field, once "7," has gone
// through read_field (buffer positions are one above the text's offsets:
// the fill keeps one byte of the text before in front):
//   1. The fill (text_source::refill) puts the text at positions 1 to 8 and
//      the stop byte at 9, and flags the blocks up to the stop byte
//      (flag_field_ends): the comma at 2, the CR at 7, the LF at 8, the stop
//      byte at 9. The minus, the point and the digits lie above the comma
//      and are not flagged.
//   2. At position 3 bytes_before_flagged (flagged_position's
//      characters_before_flag) finds no flags ahead since the last move,
//      and looks: the word of flags from flag byte 3 / 8 = 0 on, shifted
//      down by 3 % 8, holds bits 4, 5 and 6 for the CR, the LF and the stop
//      byte, and more for what the buffer holds beyond it. Its trailing
//      zeros count 4: the field may end at position 7.
//   3. The count is exact, as a look knows flags_known_ahead flags and 4 is
//      fewer; a count above classified_bytes is refused before it could be
//      inexact (the static_assert above).
//   4. The byte at the count is a CR and the one after it an LF: the field
//      is "-1.5", ended by a line end, as read_field would end it.
//   5. buffered_value converts it where it lies (buffered_number.hpp): the
//      digits 15 at a scale of -1, so 15 / 10 with the minus, -1.5.
//   6. skip(6) takes the field and the CR LF; the move forgets the flags
//      ahead, and the next field begins with a look.
// A field ended by a comma or an LF goes with skip_field instead, which
// shifts the flags ahead along: the next field then needs no look. Any
// other byte at the count (a blank, a quote, an ampersand, a lone CR, the
// stop byte) and any field that buffered_value refuses leave the field to
// read_field, which reads on into the next piece of the text where it must.
//
// Inlined whatever the compiler's measure of its size: it runs for most
// fields, and a call would cost a good part of its time. Inlined into each
// read number of the load loop, its branches are guessed for each of the
// four fields of a group apart.
[[gnu::always_inline]] inline bool field_reader::take_buffered_value(float& value) {
  const unsigned char* const start = source_.bytes_ahead();
  const int length = source_.bytes_before_flagged();
  if (length > classified_bytes) return false;
  if (start[length] == ',' || start[length] == line_feed) {
    if (!buffered_value(start, length, value)) return false;
    source_.skip_field(length);
    return true;
  }
  if (start[length] != carriage_return || start[length + 1] != line_feed) return false;
  if (!buffered_value(start, length, value)) return false;
  source_.skip(length + 2);
  return true;
}

}  // namespace sigdots
