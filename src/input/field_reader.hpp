#pragma once

// Cuts the text of one open file into fields. A field ends at a comma, a line
// end, a blank or tab after its characters, the end of the text, or after
// its 67th character; blanks and tabs around it are skipped together with
// one comma or line end that follows. The one character read too far at the
// end of a field waits in the push-back slot and begins the next one.
//
// Most fields are short numbers, which are taken whole from the text buffer
// with a few word operations; any other field goes through the rules one
// character at a time, its plain runs still taken a word at a time.

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "app/error_context.hpp"
#include "input/byte_word.hpp"
#include "input/number_conversion.hpp"
#include "input/plain_run.hpp"
#include "input/text_source.hpp"

namespace sigdots {

class field_reader {
 public:
  // As text_source::open; the push-back slot starts empty.
  error_number open(std::string_view path);
  void close() { source_.close(); }

  // Collects the next field; an empty field at the end of the text. The
  // field stays valid until the next call.
  const collected_field& read_field() {
    if (!slot_full_ && read_short_field()) return field_;
    return read_field_by_rules();
  }

  // True when no character is left to read: nothing waits in the push-back
  // slot and the text is exhausted. Consumes nothing.
  bool at_end() { return !slot_full_ && source_.exhausted(); }

 private:
  // The commonest field whole, without the rules character by character: a
  // plain run shorter than a word, ended by a comma, an LF or a CR LF pair
  // in the buffer, which the field takes with it. It gives the same field as
  // the rules; for anything else it returns false and consumes nothing.
  bool read_short_field();
  const collected_field& read_field_by_rules();

  text_source source_;
  collected_field field_;
  // The push-back slot. A flag rather than a marker value keeps every
  // member zero at start, like the text source.
  bool slot_full_ = false;
  unsigned char slot_ = 0;
};

inline bool field_reader::read_short_field() {
  const std::span<const unsigned char> buffered = source_.buffered();
  if (buffered.size() < word_bytes) return false;
  const std::uint64_t word = load_word(buffered.data());
  const plain_run run = plain_run_of(word, word_bytes);
  if (run.length == word_bytes) return false;
  const auto end = static_cast<std::size_t>(run.length);
  std::size_t consumed = 0;
  if (buffered[end] == ',' || buffered[end] == line_feed) {
    consumed = end + 1;
  } else if (buffered[end] == carriage_return && end + 1 < buffered.size() &&
             buffered[end + 1] == line_feed) {
    consumed = end + 2;
  } else {
    return false;
  }
  std::memcpy(field_.text.data(), &word, word_bytes);
  field_.text[end] = '\0';
  field_.count = run.length;
  field_.floating_mark = run.floating;
  source_.skip(static_cast<int>(consumed));
  return true;
}

}  // namespace sigdots
