#pragma once

// With nothing to show and nothing sent by X, the presentation thread does
// not pause 10 ms at a time but sleeps until something happens: each
// wake-up costs this machine tens of microseconds of processor time, which
// a hundred times a second is most of what an idle window takes. The
// drawing side and the close wake it through an eventfd, written at most
// once per idle time so that drawing costs no system call per operation.

namespace sigdots {

class presentation_wake {
 public:
  // The eventfd; false when none could be had.
  bool open();
  void close();

  // Watched by the presentation thread while it idles.
  int descriptor() const { return descriptor_; }

  // These two run under the screen lock. The presentation thread says after
  // each pass whether it goes idle; the drawing side wakes it if so, and only
  // the first change after it went idle writes to the descriptor.
  void set_idle(bool idle) { idle_ = idle; }
  void wake_if_idle();

  // For the close, which ends the thread without the lock.
  void wake();

  // The presentation thread, once woken through the descriptor.
  void take_wake();

 private:
  int descriptor_ = -1;
  bool idle_ = false;
};

}  // namespace sigdots
