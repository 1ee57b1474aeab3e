#pragma once

// The path of the running executable, as the platform tells it.

#include <string>
#include <string_view>

namespace sigdots {

// In UTF-8; empty when the platform cannot tell.
std::string own_executable_path();

// The characters that end a directory's name in such a path.
std::string_view executable_path_separators();

}  // namespace sigdots
