#pragma once

// The X server can go away under the window at any time: it crashes, or the
// desktop session ends. Left to Xlib, the presentation thread would write
// Xlib's own message to standard error and end the process on the spot, in
// the middle of the program and past its end sequence. Nor may Xlib return
// into SDL after the loss: SDL goes on with replies that never came, and
// crashes.

#include <X11/Xlib.h>

#include "display/screen.hpp"

namespace sigdots {

// On the presentation thread, which makes every X call, as soon as the
// window's connection is up: from then on a lost connection is only noted,
// silently, and Xlib answers every later call on it at once.
void watch_x_connection(Display* display);

// On the presentation thread once the open has its answer and the passes
// begin: from then on a lost connection, met inside a pass (which holds the
// screen lock), sets the key-arrived flag as a close request would and ends
// the thread on the spot. The program then ends normally: for the user the
// window is gone, as if closed. Not while the thread closes the window.
void end_presentation_on_x_loss(plot_screen& screen);

// True once the connection has been lost.
bool x_connection_lost();

}  // namespace sigdots
