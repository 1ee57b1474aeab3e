#pragma once

// The window's name in the two encodings that X properties carry it in:
// UTF-8 for the EWMH's names, and ISO Latin-1 for the ICCCM's type STRING,
// where the name can be written in it.

#include <optional>
#include <string>
#include <string_view>

namespace sigdots {

struct x11_window_name {
  std::string utf8;
  // Nothing where a character of the name is not in Latin-1.
  std::optional<std::string> latin1;
};

// `title` is well-formed UTF-8, as the window title is.
x11_window_name x11_window_name_of(std::string_view title);

// The Latin-1 bytes of well-formed UTF-8 text whose characters are all
// those that STRING holds: Latin-1's graphic characters, space, tab and
// newline. Nothing for any other.
std::optional<std::string> latin1_of(std::string_view utf8);

}  // namespace sigdots
