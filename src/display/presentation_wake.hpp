#pragma once

// With nothing to show and nothing sent by the display, the presentation
// thread does not pause 10 ms at a time but sleeps until something
// happens: each wake-up costs this machine tens of microseconds of
// processor time, which a hundred times a second is most of what an idle
// window takes. The drawing side and the close wake it at most once per
// idle time, so that drawing costs no system call per operation: through an
// eventfd beside the display's connection on POSIX
// (posix/presentation_wake.cpp), through an event pushed into SDL's own
// queue on Windows (windows/presentation_wake.cpp).

#include <chrono>
#include <cstdint>

namespace sigdots {

// What a watch of the display's input found.
enum class display_input { none, arrived, failed };

class presentation_wake {
 public:
  using duration = std::chrono::steady_clock::duration;

  // False when the wake could not be had.
  bool open();
  void close();

  // Whether the display's input can be watched for the connection given:
  // on POSIX the connection's descriptor, -1 once a layer speaks to its
  // display no more, which leaves the pauses to the clock; on Windows
  // always, through SDL's queue.
  static bool watches_display(int display_connection);

  // The presentation thread's waits, without the lock. The watch waits at
  // most `limit` for the display and tells what it found. The idle waits for
  // as long as it takes for the display or a wake, which it takes, and tells
  // whether the display has sent something meanwhile or the wait failed (the
  // event handling finds out).
  display_input watch_display(int display_connection, duration limit);
  bool idle(int display_connection);

  // These two run under the screen lock. The presentation thread says after
  // each pass whether it goes idle; the drawing side wakes it if so, and only
  // the first change after it went idle gives a wake.
  void set_idle(bool idle) { idle_ = idle; }
  void wake_if_idle() {
    if (!idle_) return;
    idle_ = false;
    wake();
  }

  // For the close, which ends the thread without the lock.
  void wake();

  // Takes the wakes given since the last take; gives how many there were.
  std::uint64_t take_wakes();

 private:
  // The eventfd on POSIX.
  int descriptor_ = -1;
  bool idle_ = false;
};

}  // namespace sigdots
