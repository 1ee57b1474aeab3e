#pragma once

#include <cstdint>

namespace sigdots {

// 0 is success; the numbers 1 to 17 have texts in the failure report.
using error_number = std::int32_t;

inline constexpr error_number no_error = 0;
inline constexpr error_number illegal_function_call = 1;
inline constexpr error_number file_not_found = 2;

// Truth values as the reader's end-of-file test gives them.
inline constexpr std::int32_t truth_true = -1;
inline constexpr std::int32_t truth_false = 0;

namespace error_context_detail {
// Process-wide and unguarded: only the main thread runs fallible operations.
inline error_number current_error = no_error;
}  // namespace error_context_detail

// Stores n as the current error number and returns it, so that a fallible
// operation can end with `return set_error_number(n);`. Inline: begin group
// sets it for every group of the load loop, where a call would cost more
// than the store.
inline error_number set_error_number(error_number n) {
  error_context_detail::current_error = n;
  return n;
}
error_number current_error_number();
void reset_error_context();

}  // namespace sigdots
