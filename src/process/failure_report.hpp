#pragma once

// The failure report: the one text the program ever writes. The fault
// handler composes it too, so composing allocates nothing, takes no lock and
// uses no locale: it only copies bytes into a fixed buffer.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "process/error_context.hpp"

namespace sigdots {

// The buffer's size, terminator included: at most 1023 characters of text.
inline constexpr std::size_t failure_report_capacity = 1024;

// A line of 0 or less stands for "no line": the fault reports have none.
inline constexpr int no_line = 0;

struct failure_report {
  std::array<char, failure_report_capacity> buffer{};
  std::size_t length = 0;

  std::string_view text() const { return {buffer.data(), length}; }
};

// "\nAborting due to runtime error n (its text) at line L of module::function()\n\n",
// each part present as far as n has a text (0 to 17), line is above 0 and
// module and function are given; "in" replaces "of" when there is no line.
// Text beyond the buffer is cut. Async-signal-safe.
// The program's own reports never name a function (the main sequence passes
// none, the fault handler neither a module nor a function), but the report's
// form has a place for one, and the tests of that form keep it exact.
failure_report compose_failure_report(error_number n, int line,
                                      std::optional<std::string_view> module,
                                      std::optional<std::string_view> function);

}  // namespace sigdots
