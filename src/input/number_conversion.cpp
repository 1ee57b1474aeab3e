#include "input/number_conversion.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <type_traits>

namespace sigdots {
namespace {

constexpr unsigned not_a_digit = 16;

// Blank, or tab, LF, vertical tab, form feed and CR, which are 9 to 13.
bool is_white_space(char c) {
  return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

constexpr std::array<unsigned char, 256> make_digit_values() {
  std::array<unsigned char, 256> values{};
  values.fill(not_a_digit);
  for (unsigned d = 0; d < 10; ++d) values['0' + d] = static_cast<unsigned char>(d);
  for (unsigned d = 0; d < 6; ++d) {
    values['a' + d] = static_cast<unsigned char>(10 + d);
    values['A' + d] = static_cast<unsigned char>(10 + d);
  }
  return values;
}

constexpr std::array<unsigned char, 256> digit_values = make_digit_values();

unsigned digit_value(char c) { return digit_values[static_cast<unsigned char>(c)]; }

// The digit's value, or a value of 10 or more for any other character.
unsigned decimal_digit_value(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }

bool is_decimal_digit(char c) { return decimal_digit_value(c) < 10; }

// Unsigned arithmetic wraps modulo 2^64, and so also modulo 2^32 once the
// result is cut to 32 bits.
template <unsigned base>
std::uint64_t digit_run(const char* p, const char* end) {
  std::uint64_t value = 0;
  for (unsigned digit = 0; p != end && (digit = digit_value(*p)) < base; ++p) {
    value = value * base + digit;
  }
  return value;
}

std::uint64_t integer_bits(const char* p, const char* end) {
  // Most fields are plain decimal integers.
  if (p != end && is_decimal_digit(*p)) return digit_run<10>(p, end);
  while (p != end && *p == ' ') ++p;
  if (end - p >= 2 && *p == '&') {
    switch (p[1]) {
      case 'H':
      case 'h':
        return digit_run<16>(p + 2, end);
      case 'O':
      case 'o':
        return digit_run<8>(p + 2, end);
      case 'B':
      case 'b':
        return digit_run<2>(p + 2, end);
      default:
        return digit_run<8>(p + 1, end);
    }
  }
  while (p != end && is_white_space(*p)) ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  const std::uint64_t magnitude = digit_run<10>(p, end);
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

// The common decimal without from_chars, whose cost dominates the reading
// of a file: exact_decimal gives exactly the value from_chars gives. False
// for any other text.
bool collected_decimal(const char* p, const char* const end, double& magnitude) {
  std::uint64_t digits = 0;
  int digit_count = 0;
  int scale = 0;
  for (; p != end && is_decimal_digit(*p); ++p, ++digit_count) {
    digits = digits * 10 + decimal_digit_value(*p);
  }
  if (p != end && *p == '.') {
    for (++p; p != end && is_decimal_digit(*p); ++p, ++digit_count, --scale) {
      digits = digits * 10 + decimal_digit_value(*p);
    }
  }
  if (digit_count == 0 || digit_count > collected_digits) return false;
  if (p != end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool negative_exponent = false;
    if (q != end && (*q == '+' || *q == '-')) {
      negative_exponent = *q == '-';
      ++q;
    }
    // An exponent letter without digits is not part of the number.
    int exponent = 0;
    int exponent_digits = 0;
    for (; q != end && is_decimal_digit(*q) && exponent_digits <= most_exponent_digits;
         ++q, ++exponent_digits) {
      exponent = exponent * 10 + static_cast<int>(decimal_digit_value(*q));
    }
    if (exponent_digits > most_exponent_digits) return false;
    scale += negative_exponent ? -exponent : exponent;
    if (!exact_scale(scale)) return false;
  }
  return exact_decimal<collected_digits>(digits, scale, magnitude);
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
  } else if (!collected_decimal(p, end, magnitude)) {
    // A second sign is no number; from_chars would take a minus.
    if (p == end || *p == '-') return 0.0;
    result = std::from_chars(p, end, magnitude);
    if (result.ec == std::errc::invalid_argument) return 0.0;
  }
  if (result.ec == std::errc::result_out_of_range) return std::strtod(field.text.data(), nullptr);
  return negative ? -magnitude : magnitude;
}

}  // namespace

float collected_value(const collected_field& field) {
  if (field.floating_mark) return static_cast<float>(floating_value(field));
  if (field.count <= longest_32_bit_field) return integer_value<std::int32_t>(field);
  if (field.count <= longest_64_bit_field || field.text[0] == '&') {
    return integer_value<std::int64_t>(field);
  }
  return static_cast<float>(floating_value(field));
}

}  // namespace sigdots
