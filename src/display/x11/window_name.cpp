/*
 * Builds the two forms of a title: the UTF-8 bytes copied as they are, and a Latin-1 form decoded
 * character by character, which is given up whole at the first character that does not fit.
 */
#include "display/x11/window_name.hpp"

#include <cstddef>
#include <cstdint>

namespace sigdots {
namespace {

constexpr unsigned char continuation_low = 0x80;
constexpr unsigned char continuation_high = 0xBF;

// Control characters fail, 0x7F to 0x9F among them, so a single carriage return (0x0D) costs the
// name its Latin-1 form.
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
  return {std::string(title), latin1_of(title)};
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
    // Where char is signed, bytes from 0x80 up would be negative and pass for ASCII below.
    const auto lead = static_cast<unsigned char>(utf8[at]);
    std::uint32_t code_point = lead;
    if (lead >= continuation_low) {
      // A lead of 0xC4 already starts at U+0100; the length test keeps the ++at below inside the
      // text.
      if (lead < first_latin1_lead || lead > last_latin1_lead || at + 1 >= utf8.size()) {
        return std::nullopt;
      }
      const auto next = static_cast<unsigned char>(utf8[++at]);
      if (next < continuation_low || next > continuation_high) return std::nullopt;
      // For é, 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9.
      code_point = (static_cast<std::uint32_t>(lead & lead_bits) << continuation_shift) |
                   (next & continuation_bits);
    }
    if (!is_string_character(code_point)) return std::nullopt;
    text.push_back(static_cast<char>(code_point));
  }
  return text;
}

}  // namespace sigdots
