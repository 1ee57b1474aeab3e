#pragma once

// Cuts the text of one open file into fields. A field ends at a comma, a line
// end, a blank or tab after its characters, the end of the text, or after
// its 67th character; blanks and tabs around it are skipped together with
// one comma or line end that follows. The one character read too far at the
// end of a field waits in the push-back slot and begins the next one.

#include <string_view>

#include "app/error_context.hpp"
#include "input/number_conversion.hpp"
#include "input/text_source.hpp"

namespace sigdots {

class field_reader {
 public:
  // As text_source::open; the push-back slot starts empty.
  error_number open(std::string_view path);
  void close() { source_.close(); }

  // Collects the next field; an empty field at the end of the text. The
  // field stays valid until the next call.
  const collected_field& read_field();

  // True when no character is left to read: nothing waits in the push-back
  // slot and the text is exhausted. Consumes nothing.
  bool at_end() { return !slot_full_ && source_.exhausted(); }

 private:
  text_source source_;
  collected_field field_;
  // The push-back slot. A flag rather than a marker value keeps every
  // member zero at start, like the text source.
  bool slot_full_ = false;
  unsigned char slot_ = 0;
};

}  // namespace sigdots
