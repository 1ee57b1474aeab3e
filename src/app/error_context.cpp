#include "app/error_context.hpp"

namespace sigdots {
namespace {

// Process-wide and unguarded: only the main thread runs fallible operations.
error_number current_error = no_error;

}  // namespace

error_number set_error_number(error_number n) {
  current_error = n;
  return n;
}

error_number current_error_number() { return current_error; }

void reset_error_context() { current_error = no_error; }

}  // namespace sigdots
