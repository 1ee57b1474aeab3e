#pragma once

// The presentation thread's side of the plot window: SDL's video, the window,
// the copying of marked rows to it and the window's events. Every SDL call of
// the program is made here, on that one thread.

#include <future>
#include <string>

#include "display/screen.hpp"

namespace sigdots {

// The presentation thread from start to end. Sets up the display, as a
// window or in full screen, and tells `ready` whether it is up; when it is
// not, nothing stays set up and the thread ends. Otherwise it presents passes
// about every 10 ms while screen.running holds and there is something to do,
// and sleeps in between until woken (screen.wake, the display's input,
// SDL's timers);
// then it closes the window and gives the desktop back its screen saver.
void run_presentation(plot_screen& screen, const std::string& title, bool full_screen,
                      std::promise<bool> ready);

}  // namespace sigdots
