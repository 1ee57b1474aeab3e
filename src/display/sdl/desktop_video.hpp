#pragma once

// The SDL video drivers of the desktop that the program runs on, tried in
// their order when SDL_VIDEODRIVER names none.

#include <chrono>

namespace sigdots {

using video_driver_start = bool (*)(const char* driver);

// True once `start` has started one of them.
bool start_desktop_video(video_driver_start start);

// How long SDL's events may go unpumped while the display sends nothing:
// the work that SDL does on a clock rather than on the display's input.
std::chrono::milliseconds desktop_pump_interval();

}  // namespace sigdots
