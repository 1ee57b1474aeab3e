#pragma once

// The window's name in the two encodings that X properties carry it in:
// UTF-8 for the EWMH's names, and ISO Latin-1 for the ICCCM's type STRING,
// where the name can be written in it. The name comes from the program's
// file name, whose bytes need not be UTF-8 at all.

#include <optional>
#include <string>
#include <string_view>

namespace sigdots {

struct x11_window_name {
  std::string utf8;
  // Nothing where a character of the name is not in Latin-1.
  std::optional<std::string> latin1;
};

x11_window_name x11_window_name_of(std::string_view title);

// `bytes` as well-formed UTF-8: each part that begins no sequence, or a
// sequence that is cut short, overlong, a surrogate or beyond U+10FFFF,
// becomes one U+FFFD.
std::string well_formed_utf8(std::string_view bytes);

// The Latin-1 bytes of well-formed UTF-8 text whose characters are all
// those that STRING holds: Latin-1's graphic characters, space, tab and
// newline. Nothing for any other.
std::optional<std::string> latin1_of(std::string_view utf8);

}  // namespace sigdots
