#pragma once

// The end sequence's steps, and the one statement of their order. Steps run
// newest first, and the program registers three, each when what it closes
// first exists, so that the order of registration is the main sequence's
// and the end undoes it:
//   1. start-up: write_pending_report (program_end.hpp), before anything
//      can open, so that it runs last, once everything is closed;
//   2. the reader's first successful open: the closing of every open file
//      (sample_reader.cpp);
//   3. the plot window's first successful open: close_plot_window.
// So the window closes first, then the files, and then the report goes out.

#include <cstddef>

namespace sigdots {

using end_step = void (*)();

// The program's three steps and room to spare, which costs nothing: the
// list is fixed in size, and nothing is allocated.
inline constexpr std::size_t end_step_capacity = 8;

// Registers `step` for the end sequence. A step that is registered already
// keeps its place, so a caller registers at every success and its step
// still runs once, where its first registration put it. A step beyond
// end_step_capacity is a programming error that the end would otherwise
// skip in silence, leaving open what it closes: it aborts the program,
// which the fault handler reports as an abnormal termination.
void register_end_step(end_step step);

// Runs every registered step once, newest first. A step that ends the
// process early (entering this function again) or a second call never runs a
// step twice.
void run_end_steps();

}  // namespace sigdots
