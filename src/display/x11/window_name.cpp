#include "display/x11/window_name.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>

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

bool is_string_character(std::uint32_t code_point) {
  constexpr std::uint32_t tab = 0x09;
  constexpr std::uint32_t newline = 0x0A;
  constexpr std::uint32_t space = 0x20;
  constexpr std::uint32_t tilde = 0x7E;
  constexpr std::uint32_t no_break_space = 0xA0;
  constexpr std::uint32_t last_latin1 = 0xFF;
  return code_point == tab || code_point == newline ||
         (code_point >= space && code_point <= tilde) ||
         (code_point >= no_break_space && code_point <= last_latin1);
}

}  // namespace

x11_window_name x11_window_name_of(std::string_view title) {
  std::string utf8 = well_formed_utf8(title);
  std::optional<std::string> latin1 = latin1_of(utf8);
  return {std::move(utf8), std::move(latin1)};
}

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

// Latin-1's characters are U+0000 to U+00FF, written in UTF-8 in one byte
// or in two beginning with 0xC2 or 0xC3.
std::optional<std::string> latin1_of(std::string_view utf8) {
  constexpr unsigned char first_latin1_lead = 0xC2;
  constexpr unsigned char last_latin1_lead = 0xC3;
  constexpr unsigned char lead_bits = 0x1F;
  constexpr unsigned char continuation_bits = 0x3F;
  constexpr int continuation_shift = 6;
  std::string text;
  text.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    std::uint32_t code_point = lead;
    if (lead >= continuation_low) {
      if (lead < first_latin1_lead || lead > last_latin1_lead || at + 1 >= utf8.size()) {
        return std::nullopt;
      }
      const auto next = static_cast<unsigned char>(utf8[++at]);
      if (next < continuation_low || next > continuation_high) return std::nullopt;
      code_point = (static_cast<std::uint32_t>(lead & lead_bits) << continuation_shift) |
                   (next & continuation_bits);
    }
    if (!is_string_character(code_point)) return std::nullopt;
    text.push_back(static_cast<char>(code_point));
  }
  return text;
}

}  // namespace sigdots
