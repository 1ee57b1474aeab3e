#pragma once

namespace sigdots {

// The program from start to end: start-up, loading "sigdots.txt", the plot,
// the key wait and the end sequence. Never returns: the process ends through
// end_program or report_failure.
[[noreturn]] void run_main_sequence();

}  // namespace sigdots
