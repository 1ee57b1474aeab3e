#pragma once

// The plot window's title: the program's own file name without its directory
// and without everything from its last full stop, as well-formed UTF-8.

#include <string>
#include <string_view>

namespace sigdots {

// "/usr/bin/sigdots" and "sigdots.exe" both give "sigdots"; "a.b.c" gives "a.b".
std::string window_title(std::string_view executable_path);

// The title for this process, from the path of its running executable.
std::string own_window_title();

}  // namespace sigdots
