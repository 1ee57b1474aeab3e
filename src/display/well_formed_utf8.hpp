#pragma once

// Text as well-formed UTF-8, as every window system takes a window's name:
// the name comes from the program's file name, whose bytes need not be
// UTF-8 at all.

#include <string>
#include <string_view>

namespace sigdots {

// `bytes` as well-formed UTF-8: each part that begins no sequence, or a
// sequence that is cut short, overlong, a surrogate or beyond U+10FFFF,
// becomes one U+FFFD.
std::string well_formed_utf8(std::string_view bytes);

}  // namespace sigdots
