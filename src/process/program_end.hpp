#pragma once

#include <string_view>

#include "process/error_context.hpp"
#include "process/failure_report.hpp"

namespace sigdots {

// Runs the end sequence (the end steps, in the order end_steps.hpp states)
// and exits with `code`.
[[noreturn]] void end_program(int code);

// Composes the failure report for the current error number at `line` of
// `module` and ends the program with that number as exit code.
[[noreturn]] void report_failure(int line, std::string_view module);

// The end step that writes the pending report, if any: the last to run
// (end_steps.hpp).
void write_pending_report();

// The end of a fault, from its handler: writes `fault_report` and exits with
// `fault_code`; but once a failure or a request has begun the end sequence,
// it writes that end's report instead, and once a report is out, nothing.
// Async-signal-safe.
[[noreturn]] void end_from_fault_handler(const failure_report& fault_report, int fault_code);

// Makes `report` the one that the end sequence writes. A report is set once:
// while one is pending, a later one is dropped.
void set_pending_report(const failure_report& report);

// Start-up's reset: no report pending, none written.
void reset_pending_report();

// True from the moment end_program begins, so that a later interrupt or
// termination request changes nothing.
bool end_sequence_begun();

}  // namespace sigdots
