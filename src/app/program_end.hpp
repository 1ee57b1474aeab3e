#pragma once

#include <string_view>

#include "app/error_context.hpp"

namespace sigdots {

// Runs the end sequence (end steps, newest first: the plot window's teardown,
// then closing every open file and writing a pending failure report) and
// exits with `code`.
[[noreturn]] void end_program(int code);

// Composes the failure report for the current error number at `line` of
// `module` and ends the program with that number as exit code.
[[noreturn]] void report_failure(int line, std::string_view module);

// The end step that closes every open file and writes the pending report;
// start-up registers it before anything else.
void close_files_and_write_report();

}  // namespace sigdots
