#include "input/field_reader.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "input/byte_word.hpp"
#include "input/plain_run.hpp"

namespace sigdots {
namespace {

// What a character means to the field rules, one table look-up per
// character. The kinds that end a field come last, so that two comparisons
// find them.
enum class character_kind : unsigned char {
  ordinary,
  floating_letter,
  d_exponent,
  ampersand,
  quote,
  // Inside quotes these two are collected.
  comma,
  blank,
  line_end,
  carriage_return,
  text_end,
};

constexpr std::array<character_kind, end_of_text + 1> make_character_kinds() {
  std::array<character_kind, end_of_text + 1> kinds{};
  kinds[' '] = character_kind::blank;
  kinds['\t'] = character_kind::blank;
  kinds[','] = character_kind::comma;
  kinds[line_feed] = character_kind::line_end;
  kinds[carriage_return] = character_kind::carriage_return;
  kinds['"'] = character_kind::quote;
  kinds['&'] = character_kind::ampersand;
  kinds['.'] = character_kind::floating_letter;
  kinds['e'] = character_kind::floating_letter;
  kinds['E'] = character_kind::floating_letter;
  kinds['d'] = character_kind::d_exponent;
  kinds['D'] = character_kind::d_exponent;
  // cppcheck takes the array for one of 256 entries.
  // cppcheck-suppress containerOutOfBounds
  kinds[end_of_text] = character_kind::text_end;
  return kinds;
}

constexpr std::array<character_kind, end_of_text + 1> character_kinds = make_character_kinds();

character_kind kind_of(int c) { return character_kinds[static_cast<unsigned>(c)]; }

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
    // The plain characters carry no meaning after an ampersand: E and D are
    // digits there and d is not turned into e.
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

const collected_field& field_reader::read_field() {
  collected_field& field = field_;
  field.count = 0;
  field.floating_mark = false;
  // Blanks stop a plain run, so one taken first holds no blank to skip.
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
