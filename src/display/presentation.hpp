#pragma once

// The presentation thread: the window's set-up, the passes that copy
// marked rows to it about every 10 ms, what the window's events mean, and
// the idle time in between, whatever window system serves (window_layer).

#include <future>
#include <string>

#include "display/screen.hpp"

namespace sigdots {

// The presentation thread from start to end. Sets up the display, as a
// window or in full screen, and tells `ready` whether it is up; when it is
// not, nothing stays set up and the thread ends. Otherwise it presents passes
// about every 10 ms while screen.running holds and there is something to do,
// and sleeps in between until woken (screen.wake, the display's input, the
// window layer's timers); then it closes the window and gives the desktop
// back its screen saver.
void run_presentation(plot_screen& screen, const std::string& title, bool full_screen,
                      std::promise<bool> ready);

}  // namespace sigdots
