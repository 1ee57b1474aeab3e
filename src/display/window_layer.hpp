#pragma once

// The window as the presentation thread drives it, whatever window system
// stands behind it: set up as a window or in full screen, show rows of the
// picture, report the window's events, switch full screen, close. The
// passes, their timing and what each event means are the presentation
// thread's (presentation.cpp); a layer only speaks to its window system.
// Every call is made on the presentation thread, never under the screen
// lock.

#include <memory>
#include <optional>
#include <string>

#include "display/key_identity.hpp"
#include "display/screen.hpp"

namespace sigdots {

enum class window_event_kind {
  key_press,
  close_request,
  // The window gained or lost the keyboard focus, or was minimised or
  // restored; `active` tells whether it now has the focus and is shown.
  activity_change,
  // The window's size or the display's settings changed: what the window
  // showed is gone, and the whole picture is to be taken again.
  picture_lost,
  // The maximise button, which asks for the full-screen switch.
  full_screen_request,
  // The desktop itself put the window into full screen or took it out
  // (sway's Mod+f); `full_screen` tells which. Only the Wayland layer
  // tells of this.
  full_screen_change,
};

struct window_event {
  window_event_kind kind;
  key_press key{};
  bool active = false;
  bool full_screen = false;
};

class window_layer {
 public:
  virtual ~window_layer() = default;

  // Everything that decides whether the display can be had, the window
  // still hidden. `picture` is the copy of the screen buffer that the
  // passes keep; the layer shows from it and it outlives the layer. False
  // when the display cannot be had; close then releases what was set up.
  virtual bool open(const screen_picture& picture, const std::string& title, bool full_screen) = 0;
  // Once the open has its answer: the main thread draws meanwhile, so the
  // picture is ready by the time the window manager has put the window up.
  virtual void show() = 0;
  // What the opening leaves until the first picture is out.
  virtual void finish_opening() = 0;
  virtual void close() = 0;

  virtual void apply_palette(const palette& colours) = 0;
  // The picture's rows as they stand now. The SDL layer sends them at
  // once; the X11 and Wayland layers take note of them and send them once
  // next_event has read the events that have come, so that they go where
  // those events leave the picture, the Wayland layer in one commit with
  // whatever the compositor's events asked of the window.
  virtual void show_rows(row_range rows) = 0;

  // The next event that the window system has for the program; nothing once
  // the pass has seen them all. A repaint request the layer answers itself.
  virtual std::optional<window_event> next_event() = 0;

  // Tells whether the window is in full screen afterwards: a switch that
  // cannot be made leaves the mode as it was.
  virtual bool switch_full_screen(bool wanted) = 0;

  // After a pass: whether the next one may find something without being
  // woken, so that the thread pauses rather than idles.
  virtual bool busy() const = 0;
  // The connection that the thread watches between passes; -1 for none.
  virtual int descriptor() const = 0;
  // Whether the connection had something to read after the last pause or
  // idle time.
  virtual void note_input(bool arrived) = 0;
};

}  // namespace sigdots
