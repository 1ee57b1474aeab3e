#include "display/well_formed_utf8.hpp"

#include <cstddef>

namespace sigdots {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

constexpr unsigned char continuation_low = 0x80;
constexpr unsigned char continuation_high = 0xBF;

// The length of the sequence that `lead` begins and the range of the byte
// after it, which rules out overlong forms, surrogates and code points
// beyond U+10FFFF; length 0 for a byte that begins none.
struct sequence_start {
  std::size_t length = 0;
  unsigned char second_low = continuation_low;
  unsigned char second_high = continuation_high;
};

sequence_start start_of(unsigned char lead) {
  if (lead < 0x80) return {1};
  if (lead < 0xC2) return {};
  if (lead < 0xE0) return {2};
  if (lead == 0xE0) return {3, 0xA0};
  if (lead == 0xED) return {3, continuation_low, 0x9F};
  if (lead < 0xF0) return {3};
  if (lead == 0xF0) return {4, 0x90};
  if (lead < 0xF4) return {4};
  if (lead == 0xF4) return {4, continuation_low, 0x8F};
  return {};
}

// The bytes from `at` on that belong to a well-formed sequence, as far as
// they go: the whole sequence, or the part of it that is there.
std::size_t well_formed_part(std::string_view bytes, std::size_t at, const sequence_start& start) {
  std::size_t length = 1;
  while (length < start.length && at + length < bytes.size()) {
    const auto next = static_cast<unsigned char>(bytes[at + length]);
    const unsigned char low = length == 1 ? start.second_low : continuation_low;
    const unsigned char high = length == 1 ? start.second_high : continuation_high;
    if (next < low || next > high) break;
    ++length;
  }
  return length;
}

}  // namespace

std::string well_formed_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const sequence_start start = start_of(static_cast<unsigned char>(bytes[at]));
    const std::size_t part = start.length == 0 ? 1 : well_formed_part(bytes, at, start);
    if (part == start.length) {
      text.append(bytes.substr(at, part));
    } else {
      text.append(replacement_character);
    }
    at += part;
  }
  return text;
}

}  // namespace sigdots
