#pragma once

// The X server can go away under the window at any time: it crashes, or the
// desktop session ends, also while the window is still being set up. Left to
// Xlib, the presentation thread would write Xlib's own message to standard
// error and end the process on the spot, in the middle of the program and
// past its end sequence. Nor may Xlib return into SDL after the loss: SDL
// goes on with replies that never came, and crashes. So a loss ends the
// presentation thread on the spot, whatever it is doing, and SDL, left in
// the middle of the call that met it, is never entered again.

#include <future>
#include <mutex>

#include "display/screen.hpp"

namespace sigdots {

// On the presentation thread, before video starts: from then on a lost
// connection ends the thread, and until the passes begin it first answers
// `ready` with false, so that the open fails as it does without a display.
void watch_x_connection(std::promise<bool>& ready);

// Once the window is set up, before the open has its answer: from then on a
// lost connection sets the key-arrived flag as a close request would, under
// the screen lock: the thread's `pass_lock`, held already when the loss is
// met inside a pass. The program then ends normally: for the user the
// window is gone, as if closed.
void end_presentation_on_x_loss(plot_screen& screen, std::unique_lock<screen_lock>& pass_lock);

// Once the passes are over: the close is waiting for the thread, so a loss
// while the window is closed only ends it.
void end_closing_on_x_loss();

// True once the connection has been lost.
bool x_connection_lost();

}  // namespace sigdots
