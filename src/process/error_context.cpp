/*
 * Reads and clears the process-wide number that set_error_number overwrites, even with success.
 */
#include "process/error_context.hpp"

namespace sigdots {

using error_context_detail::current_error;

error_number current_error_number() { return current_error; }

void reset_error_context() { current_error = no_error; }

}  // namespace sigdots
