#pragma once

// The SDL video drivers of the desktop that the program runs on, tried in
// their order when SDL_VIDEODRIVER names none.

namespace sigdots {

using video_driver_start = bool (*)(const char* driver);

// True once `start` has started one of them.
bool start_desktop_video(video_driver_start start);

}  // namespace sigdots
