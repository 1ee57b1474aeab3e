// A pass takes what it shows from the screen buffer under the screen lock
// and lets the lock go before it speaks to the display: the marked rows go
// to a copy of the picture, which the window layer shows from. So a display
// that stalls, or a slow link to it, holds up this thread alone, never the
// drawing nor the key wait.

#include "display/presentation.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "display/desktop_window_layer.hpp"
#include "display/key_press_rules.hpp"
#include "display/window_layer.hpp"
#include "process/fault_signals.hpp"
#include "process/main_thread_wake.hpp"

namespace sigdots {
namespace {

using pass_clock = std::chrono::steady_clock;

constexpr auto pass_pause = std::chrono::milliseconds(10);

// What a pass's events change in the screen state, applied under the lock
// once they have all been read.
struct event_outcome {
  bool key_arrived = false;
  bool picture_lost = false;
};

class presentation {
 public:
  presentation(plot_screen& screen, window_layer& layer) : screen_(screen), layer_(layer) {}

  const screen_picture& picture() const { return *picture_; }
  void begin(bool full_screen) {
    active_ = true;
    full_screen_ = full_screen;
    const std::lock_guard<std::mutex> guard(screen_.lock);
    screen_.full_screen = full_screen_;
    screen_.active = active_;
  }

  // One pass. Tells whether the next one may have something to do without
  // being woken: the thread then pauses rather than idling.
  bool pass();
  void pause();
  void idle();

 private:
  void handle(const window_event& event, event_outcome& outcome);
  void switch_full_screen(event_outcome& outcome);

  plot_screen& screen_;
  window_layer& layer_;
  // What the window shows, or is about to: the screen buffer as the last
  // pass took it. 300 kB, so not on the thread's stack.
  std::unique_ptr<screen_picture> picture_ = std::make_unique<screen_picture>();
  // Only this thread writes these; the screen state has a copy under the
  // lock.
  bool active_ = false;
  bool full_screen_ = false;
};

bool presentation::pass() {
  std::optional<palette> colours;
  std::optional<row_range> rows;
  {
    const std::lock_guard<std::mutex> guard(screen_.lock);
    if (screen_.palette_changed) {
      colours = screen_.colours;
      screen_.palette_changed = false;
    }
    rows = screen_.take_marked_rows();
    if (rows) {
      std::copy(screen_.pixels.begin() + rows->first, screen_.pixels.begin() + rows->last + 1,
                picture_->begin() + rows->first);
    }
  }
  if (colours) layer_.apply_palette(*colours);
  if (rows) layer_.show_rows(*rows);
  event_outcome outcome;
  while (const std::optional<window_event> event = layer_.next_event()) handle(*event, outcome);
  const std::lock_guard<std::mutex> guard(screen_.lock);
  // The key wait sleeps until it is woken.
  if (outcome.key_arrived) {
    screen_.key_arrived = true;
    wake_main_thread();
  }
  if (outcome.picture_lost) screen_.mark_all_rows();
  screen_.active = active_;
  screen_.full_screen = full_screen_;
  // Whatever was drawn since the rows were taken is there for the next
  // pass at once; anything later wakes the thread.
  const bool busy = layer_.busy() || screen_.palette_changed || screen_.has_marked_rows();
  screen_.wake.set_idle(!busy);
  return busy;
}

void presentation::handle(const window_event& event, event_outcome& outcome) {
  switch (event.kind) {
    case window_event_kind::key_press:
      switch (key_press_meaning_of(event.key)) {
        case key_press_meaning::counts:
          outcome.key_arrived = true;
          break;
        case key_press_meaning::full_screen_switch:
          if (active_) switch_full_screen(outcome);
          break;
        case key_press_meaning::ignored:
          break;
      }
      break;
    // A close request only ends the key wait; the window stays open.
    case window_event_kind::close_request:
      outcome.key_arrived = true;
      break;
    case window_event_kind::activity_change:
      active_ = event.active;
      outcome.picture_lost = true;
      break;
    case window_event_kind::picture_lost:
      outcome.picture_lost = true;
      break;
    case window_event_kind::full_screen_request:
      if (active_) switch_full_screen(outcome);
      break;
    // So that the next switch goes the other way.
    case window_event_kind::full_screen_change:
      full_screen_ = event.full_screen;
      outcome.picture_lost = true;
      break;
  }
}

// The window layer keeps the palette across the switch; the whole picture
// is shown again in the new mode.
void presentation::switch_full_screen(event_outcome& outcome) {
  full_screen_ = layer_.switch_full_screen(!full_screen_);
  outcome.picture_lost = true;
}

// The pause also watches the display's connection, so that the next pass
// knows without asking whether the display has sent anything, and ends as
// soon as it has: an exposure is answered at once (the first picture of a
// window that its window manager has just put up among them), and a key at
// once ends the wait.
void presentation::pause() {
  const pass_clock::time_point resume = pass_clock::now() + pass_pause;
  if (presentation_wake::watches_display(layer_.descriptor())) {
    const display_input input = screen_.wake.watch_display(layer_.descriptor(), pass_pause);
    // A failure counts as input: the next pass finds out. It does not end
    // the pause, since a connection that has gone stays that way and the
    // passes would follow each other without a break.
    layer_.note_input(input != display_input::none);
    if (input == display_input::arrived) return;
  }
  std::this_thread::sleep_until(resume);
}

// Without the lock, until the display sends something or the drawing side
// or the close writes the wake.
void presentation::idle() { layer_.note_input(screen_.wake.idle(layer_.descriptor())); }

// The open sleeps until it has the word.
void tell_the_open(std::promise<bool>& ready, bool window_up) {
  ready.set_value(window_up);
  wake_main_thread();
}

}  // namespace

void run_presentation(plot_screen& screen, const std::string& title, bool full_screen,
                      std::promise<bool> ready) {
  const alternate_signal_stack fault_stack;
  keep_process_signals_off_this_thread();
  const std::unique_ptr<window_layer> layer = window_layer_of_this_desktop();
  if (layer == nullptr) {
    tell_the_open(ready, false);
    return;
  }
  presentation passes(screen, *layer);
  if (!layer->open(passes.picture(), title, full_screen)) {
    layer->close();
    tell_the_open(ready, false);
    return;
  }
  passes.begin(full_screen);
  tell_the_open(ready, true);
  layer->show();
  bool busy = passes.pass();
  layer->finish_opening();
  while (screen.running) {
    if (busy) {
      passes.pause();
    } else {
      passes.idle();
    }
    busy = passes.pass();
  }
  layer->close();
}

}  // namespace sigdots
