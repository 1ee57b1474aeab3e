#pragma once

// Cuts the text of one open file into fields. A field ends at a comma, a line
// end, a blank or tab after its characters, the end of the text, or after
// its 67th character; blanks and tabs around it are skipped together with
// one comma or line end that follows. The one character read too far at the
// end of a field waits in the push-back slot and begins the next one.
//
// Most fields are short decimal numbers, which are converted where they lie
// in the text buffer, or other short fields, which are taken whole from it,
// each with a few word operations; any other field goes through the rules
// one character at a time, its plain runs still taken a word at a time.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "app/error_context.hpp"
#include "input/byte_word.hpp"
#include "input/digit_word.hpp"
#include "input/number_conversion.hpp"
#include "input/plain_run.hpp"
#include "input/text_source.hpp"

namespace sigdots {

// The position of the sign bit in a single-precision value.
inline constexpr int float_sign_bit = 31;

class field_reader {
 public:
  // As text_source::open; the push-back slot starts empty.
  error_number open(std::string_view path);
  void close() { source_.close(); }

  // The value of the next field: field_value of the field that read_field
  // would collect.
  float read_value() {
    float value = 0;
    if (!slot_full_ && read_decimal_in_place(value)) return value;
    return field_value(read_field());
  }

  // Collects the next field; an empty field at the end of the text. The
  // field stays valid until the next call.
  const collected_field& read_field();

  // True when no character is left to read: nothing waits in the push-back
  // slot and the text is exhausted. Consumes nothing.
  bool at_end() { return !slot_full_ && source_.exhausted(); }

 private:
  // The commonest field whole, without the rules character by character: a
  // plain run shorter than a word, ended by a comma, an LF or a CR LF pair
  // in the buffer, which the field takes with it. It gives the same field as
  // the rules; for anything else it returns false and consumes nothing.
  bool read_short_field();
  // The commonest number without collecting it: a minus or none, up to
  // eight digits, then a point and up to eight more or none, fifteen
  // characters at most, ended by a comma, an LF or a CR LF pair, which it
  // takes with it. Converted where it lies in the buffer, it gives
  // field_value's value of the field; for anything else it returns false
  // and consumes nothing.
  bool read_decimal_in_place(float& value);
  const collected_field& read_field_by_rules();

  text_source source_;
  collected_field field_;
  // The push-back slot. A flag rather than a marker value keeps every
  // member zero at start, like the text source.
  bool slot_full_ = false;
  unsigned char slot_ = 0;
};

inline bool field_reader::read_decimal_in_place(float& value) {
  // The longest such number with its CR LF, and the words loaded at its
  // digits, lie within three words.
  constexpr std::size_t room_bytes = 3 * word_bytes;
  const std::span<const unsigned char> buffered = source_.buffered();
  if (buffered.size() < room_bytes) return false;
  const unsigned char* const start = buffered.data();

  // Where the field ends, found first and from the two words alone: the
  // next field's start depends on it, so it is kept apart from the longer
  // work on the digits, which then overlaps with the following fields. A
  // number holds no character up to the comma, and its end is the first.
  const int first_end = bytes_before_flag(bytes_below(load_word(start), ',' + 1));
  const int length =
      first_end != word_bytes
          ? first_end
          : word_bytes + bytes_before_flag(bytes_below(load_word(start + word_bytes), ',' + 1));
  if (length == 2 * word_bytes) return false;
  const auto end = static_cast<std::size_t>(length);
  int ending_bytes = 0;
  if (start[end] == ',' || start[end] == line_feed) {
    ending_bytes = 1;
  } else if (start[end] == carriage_return && start[end + 1] == line_feed) {
    ending_bytes = 2;
  } else {
    return false;
  }

  const bool negative = start[0] == '-';
  const int integer_start = negative ? 1 : 0;
  const std::uint64_t integer_word = load_word(start + integer_start);
  const int integer_count = leading_digit_count(integer_word);
  const int integer_end = integer_start + integer_count;
  std::uint64_t digits = leading_digits_value(integer_word, integer_count);
  if (integer_end == length) {
    // At most eight digits: the 32-bit integer conversion. The minus
    // applies to the integer, so -0 is 0.
    const auto integer = static_cast<std::int32_t>(digits);
    value = static_cast<float>(negative ? -integer : integer);
  } else {
    const auto point = static_cast<std::size_t>(integer_end);
    if (start[point] != '.') return false;
    const std::uint64_t fraction_word = load_word(start + point + 1);
    const int fraction_count = leading_digit_count(fraction_word);
    // Anything after the digits, or a point with no digit beside it, is
    // left to the rules.
    if (integer_end + 1 + fraction_count != length || integer_count + fraction_count == 0) {
      return false;
    }
    digits = digits * digits_scales[static_cast<unsigned>(fraction_count)] +
             leading_digits_value(fraction_word, fraction_count);
    // At most fourteen digits stay far below 2^53. Rounding to nearest is
    // symmetric, so the minus may follow the rounding; as a flip of the
    // sign bit it costs no branch on the sign, which is as likely to be one
    // as the other.
    const float magnitude = static_cast<float>(exact_decimal(digits, -fraction_count));
    value = std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) ^
                                 (static_cast<std::uint32_t>(negative) << float_sign_bit));
  }
  source_.skip(length + ending_bytes);
  return true;
}

}  // namespace sigdots
