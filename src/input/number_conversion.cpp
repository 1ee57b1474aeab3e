#include "input/number_conversion.hpp"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <type_traits>

namespace sigdots {
namespace {

// Without a point or an exponent letter, short fields are 32-bit integers
// and fields up to this length (or any that starts with an ampersand) are
// 64-bit integers; longer ones are read as floating numbers.
constexpr int longest_32_bit_field = 9;
constexpr int longest_64_bit_field = 18;

constexpr unsigned not_a_digit = 16;

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

unsigned digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return not_a_digit;
}

// Unsigned arithmetic wraps modulo 2^64, and so also modulo 2^32 once the
// result is cut to 32 bits.
std::uint64_t digit_run(const char* p, const char* end, unsigned base) {
  std::uint64_t value = 0;
  for (unsigned digit = 0; p != end && (digit = digit_value(*p)) < base; ++p) {
    value = value * base + digit;
  }
  return value;
}

std::uint64_t integer_bits(const char* p, const char* end) {
  while (p != end && *p == ' ') ++p;
  if (end - p >= 2 && *p == '&') {
    switch (p[1]) {
      case 'H':
      case 'h':
        return digit_run(p + 2, end, 16);
      case 'O':
      case 'o':
        return digit_run(p + 2, end, 8);
      case 'B':
      case 'b':
        return digit_run(p + 2, end, 2);
      default:
        return digit_run(p + 1, end, 8);
    }
  }
  while (p != end && is_white_space(*p)) ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  const std::uint64_t magnitude = digit_run(p, end, 10);
  return negative ? 0 - magnitude : magnitude;
}

// The W-bit two's-complement reading of the wrapped bits, rounded once to
// single precision.
template <typename signed_integer>
float integer_value(const collected_field& field) {
  using unsigned_integer = std::make_unsigned_t<signed_integer>;
  const std::uint64_t bits = integer_bits(field.text.data(), field.text.data() + field.count);
  return static_cast<float>(static_cast<signed_integer>(static_cast<unsigned_integer>(bits)));
}

// The nearest double, which the caller then rounds to single precision: the
// two roundings are part of the value. from_chars is locale-independent and
// correctly rounded, but takes no white space, no plus and no 0x prefix, and
// leaves its result untouched when the magnitude is out of range; the C
// library's strtod (in the C locale, which this program never leaves) covers
// that rare case.
double floating_value(const collected_field& field) {
  const char* p = field.text.data();
  const char* const end = p + field.count;
  while (p != end && is_white_space(*p)) ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  double magnitude = 0.0;
  std::from_chars_result result{p, std::errc{}};
  if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    // The 0 before the x is a number even when no base-16 digits follow;
    // from_chars would also take a sign or a word such as inf there.
    const char* const digits = p + 2;
    if (digits != end && (digit_value(*digits) != not_a_digit || *digits == '.')) {
      result = std::from_chars(digits, end, magnitude, std::chars_format::hex);
    }
  } else {
    // A second sign is no number; from_chars would take a minus.
    if (p == end || *p == '-') return 0.0;
    result = std::from_chars(p, end, magnitude);
    if (result.ec == std::errc::invalid_argument) return 0.0;
  }
  if (result.ec == std::errc::result_out_of_range) return std::strtod(field.text.data(), nullptr);
  return negative ? -magnitude : magnitude;
}

}  // namespace

float field_value(const collected_field& field) {
  if (field.floating_mark) return static_cast<float>(floating_value(field));
  if (field.count <= longest_32_bit_field) return integer_value<std::int32_t>(field);
  if (field.count <= longest_64_bit_field || field.text[0] == '&') {
    return integer_value<std::int64_t>(field);
  }
  return static_cast<float>(floating_value(field));
}

}  // namespace sigdots
