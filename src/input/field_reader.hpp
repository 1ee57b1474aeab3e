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

#include <string_view>

#include "input/buffered_number.hpp"
#include "input/number_conversion.hpp"
#include "input/text_source.hpp"
#include "process/error_context.hpp"

namespace sigdots {

// The field's end may lie at the stop byte, and the conversion loads beyond
// it.
static_assert(text_source::read_ahead_bytes >= buffered_read_bytes);
// The field's length is exact wherever a buffered field may end.
static_assert(flags_known_ahead > classified_bytes);

class field_reader {
 public:
  // As text_source::open.
  error_number open(std::string_view path);
  // As text_source::close.
  error_number close() { return source_.close(); }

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

// Inlined whatever the compiler's measure of its size: it runs for most
// fields, and a call would cost a good part of its time. Inlined into each
// read number of the load loop, its branches are guessed for each of the
// four fields of a group apart.
[[gnu::always_inline]] inline bool field_reader::take_buffered_value(float& value) {
  // Where the field ends comes from the flags of the buffer, not from its
  // characters, so that the next field's reading need not wait for this
  // one's: the work on each field's characters then overlaps with the
  // next. A field that reaches the stop byte after the buffered text is
  // left to the rules, which read on into the next piece of the text.
  const unsigned char* const start = source_.unread();
  const int length = source_.bytes_before_field_end();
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
