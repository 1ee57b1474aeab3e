#include "input/field_reader.hpp"

#include <cstdint>
#include <cstring>
#include <span>

#include "input/byte_word.hpp"
#include "input/character_kinds.hpp"
#include "input/plain_run.hpp"

namespace sigdots {
namespace {

bool ends_field(character_kind kind, bool quoted) {
  return kind >= character_kind::line_end || (kind >= character_kind::comma && !quoted);
}

// Appends the plain characters that follow in the buffer to the field.
void take_plain_run(text_source& source, collected_field& field) {
  for (;;) {
    const std::span<const unsigned char> buffered = source.buffered();
    if (buffered.size() < word_bytes) return;
    const std::uint64_t word = load_word(buffered.data());
    const plain_run run = plain_run_of(word, field_limit - field.count);
    std::memcpy(field.text.data() + field.count, buffered.data(), word_bytes);
    source.skip(run.length);
    field.count += run.length;
    field.floating_mark |= run.floating;
    if (run.length != word_bytes) return;
  }
}

// Collects the rest of the field after its first `field.count` characters,
// going on with `c`; returns the character that ended it.
int collect(text_source& source, int c, collected_field& field) {
  bool quoted = false;
  bool ampersand_mark = false;
  for (;;) {
    if (field.count == field_limit) return c;
    const character_kind kind = kind_of(c);
    if (ends_field(kind, quoted)) return c;
    bool collected = true;
    if (kind == character_kind::floating_letter) {
      // After an ampersand, E is a base-16 digit.
      if (!ampersand_mark) field.floating_mark = true;
    } else if (kind == character_kind::d_exponent) {
      if (!ampersand_mark) {
        field.floating_mark = true;
        c = c == 'd' ? int{'e'} : int{'E'};
      }
    } else if (kind == character_kind::ampersand) {
      ampersand_mark = true;
    } else if (kind == character_kind::quote) {
      // A quote opens only before the field's first character; a double
      // quote later in an unquoted field is an ordinary character.
      if (quoted || field.count == 0) {
        quoted = !quoted;
        collected = false;
      }
    }
    if (collected) field.text[static_cast<unsigned>(field.count++)] = static_cast<char>(c);
    // After an ampersand a point, e or E sets no floating mark, and a plain
    // run would set it: the rest of the field goes one character at a time.
    if (!ampersand_mark) take_plain_run(source, field);
    c = source.next_character();
  }
}

// Skips blanks and tabs after the field ended on `c`, then takes one comma
// or line end with them; true when the last character read begins the next
// field instead.
bool finish_field(text_source& source, int c) {
  while (kind_of(c) == character_kind::blank) c = source.next_character();
  const character_kind kind = kind_of(c);
  if (kind == character_kind::comma || kind == character_kind::line_end ||
      kind == character_kind::text_end) {
    return false;
  }
  if (kind != character_kind::carriage_return) return true;
  // A lone CR is a line end too; what follows it begins the next field
  // unless it is the LF of a CR CR LF run.
  const int next = source.next_character();
  return next != line_feed && next != end_of_text;
}

}  // namespace

error_number field_reader::open(std::string_view path) { return source_.open(path); }

// The order of the steps, traced for " 1.5e3 ,7\n" amid a file's text,
// which comes here since the fast path finds a blank at its first byte:
//   1. A plain run first (take_plain_run): most fields that come here begin
//      with a character of their own, and a run taken at once spares them a
//      look-up each. Blanks stop a plain run, so a run taken first holds no
//      blank to skip; here it stops at the blank with nothing taken.
//   2. The leading blanks, only when the run took nothing: the blank goes,
//      and collect goes on from the "1".
//   3. collect takes the "1" by the rules and then the plain run ".5e3",
//      which sets the floating mark for its point and e. A run stores a
//      whole word at `count`, here ".5e3 ,7\n", and counts the four bytes
//      before the blank; what it stored beyond them is overwritten by the
//      characters that follow or by the terminator. (A run needs a word of
//      buffered bytes; with fewer, near the end of the text, the characters
//      go one at a time.)
//   4. The blank ends the field; finish_field skips it and takes the comma.
//   5. The terminator at count 5: "1.5e3", floating, which converts to 1500.
// Once an ampersand is collected, collect takes no more runs (it says why).
const collected_field& field_reader::read_field() {
  collected_field& field = field_;
  field.count = 0;
  field.floating_mark = false;
  take_plain_run(source_, field);
  int c = source_.next_character();
  if (field.count == 0) {
    while (kind_of(c) == character_kind::blank) c = source_.next_character();
  }
  if (finish_field(source_, collect(source_, c, field))) source_.give_back_character();
  field.text[static_cast<unsigned>(field.count)] = '\0';
  return field;
}

}  // namespace sigdots
