/*
 * Checks the text of the report written when the program aborts, from its error number, line,
 * module and function. A table compares whole reports, covering the parts that are left out; a
 * second test checks where a text too long for the fixed buffer is cut.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "process/failure_report.hpp"

namespace sigdots {
namespace {

// A module without a function prints as "m()", both as "m::f()", and a function alone is dropped.
// The place follows "of" after a line number and "in" when there is none. Numbers 0 to 17 have a
// text in parentheses, empty for 0; others, such as 18 and -1, get no parentheses at all.
struct report_case {
  const char* label;
  error_number n;
  int line;
  std::optional<std::string_view> module;
  std::optional<std::string_view> function;
  std::string_view expected;
};

constexpr std::optional<std::string_view> none = std::nullopt;

const report_case report_cases[] = {
    // The reports that the program writes.
    {"missing file", 2, 8, "sigdots", none,
     "\nAborting due to runtime error 2 (file not found) at line 8 of sigdots()\n\n"},
    {"close fails", 1, 14, "sigdots", none,
     "\nAborting due to runtime error 1 (illegal function call) at line 14 of sigdots()\n\n"},
    {"no window", 1, 16, "sigdots", none,
     "\nAborting due to runtime error 1 (illegal function call) at line 16 of sigdots()\n\n"},
    {"segmentation fault", 12, no_line, none, none,
     "\nAborting due to runtime error 12 (\"segmentation violation\" signal)\n\n"},
    {"termination request", 13, no_line, none, none,
     "\nAborting due to runtime error 13 (\"termination request\" signal)\n\n"},
    // The formatting rules on their own.
    {"zero has an empty text", 0, no_line, "sigdots", none,
     "\nAborting due to runtime error 0 () in sigdots()\n\n"},
    {"misspelt text kept", 8, no_line, none, none,
     "\nAborting due to runtime error 8 (no priviledges)\n\n"},
    {"last number with a text", 17, 3, none, none,
     "\nAborting due to runtime error 17 (end of file) at line 3\n\n"},
    {"above the table", 18, 5, "m", "f",
     "\nAborting due to runtime error 18 at line 5 of m::f()\n\n"},
    {"negative", -1, 5, "m", none, "\nAborting due to runtime error -1 at line 5 of m()\n\n"},
    {"negative line is no line", 1, -4, "m", "f",
     "\nAborting due to runtime error 1 (illegal function call) in m::f()\n\n"},
    {"function without module", 2, 8, none, "f",
     "\nAborting due to runtime error 2 (file not found) at line 8\n\n"},
    {"extreme numbers", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<int>::max(),
     "m", none, "\nAborting due to runtime error -2147483648 at line 2147483647 of m()\n\n"},
};

TEST(failure_report, composes_each_part) {
  for (const report_case& c : report_cases) {
    SCOPED_TRACE(c.label);
    const failure_report report = compose_failure_report(c.n, c.line, c.module, c.function);
    EXPECT_EQ(report.text(), c.expected);
    // The length excludes the terminator, so the buffer can also be used as a C string.
    EXPECT_EQ(report.buffer[report.length], '\0');
  }
}

TEST(failure_report, cuts_at_the_last_character_before_the_terminator) {
  const std::string_view head = "\nAborting due to runtime error 2 (file not found) at line 8 of ";
  const std::string_view tail = "()\n\n";
  const std::size_t longest_text = failure_report_capacity - 1;

  // A module that makes the text exactly 1023 characters keeps it whole; one
  // character more loses the last one; a long one is cut at 1023.
  for (const std::size_t extra : {std::size_t{0}, std::size_t{1}, std::size_t{5000}}) {
    SCOPED_TRACE(extra);
    // The head has 63 characters and the tail 4, so with 1023 to fill the module gets 956. With
    // one more the final line feed is lost; with 5000 more the cut falls inside the module and the
    // tail is gone.
    const std::string module(longest_text - head.size() - tail.size() + extra, 'x');
    const std::string whole = std::string(head) + module + std::string(tail);
    const failure_report report = compose_failure_report(2, 8, module, std::nullopt);
    EXPECT_EQ(report.length, longest_text);
    EXPECT_EQ(report.text(), std::string_view(whole).substr(0, longest_text));
    EXPECT_EQ(report.buffer.back(), '\0');
  }
}

}  // namespace
}  // namespace sigdots
