#pragma once

#include <unistd.h>

#include <string_view>

namespace sigdots::test_support {

// Straight to descriptor 2, where the program's reports go, so that a death
// test sees marks and reports in the order they were written.
inline void write_standard_error(std::string_view text) {
  [[maybe_unused]] const ssize_t written = ::write(2, text.data(), text.size());
}

}  // namespace sigdots::test_support
