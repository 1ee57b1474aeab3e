#pragma once

#include "display/screen.hpp"
#include "process/error_context.hpp"

namespace sigdots {

// The screen state that the plot window owns from its open to its close.
plot_screen& plot_window_screen();

// Opens the 640x480 window (full screen only if no window can be had) and
// starts the presentation thread. 0, or 1 when no display could be set up;
// sets the current error number. The first successful open registers
// close_plot_window as an end step.
error_number open_plot_window();

// Returns once a key press that counts or a close request has arrived.
void wait_for_key();

// Ends the presentation thread, closes the window and restores the desktop.
void close_plot_window();

}  // namespace sigdots
