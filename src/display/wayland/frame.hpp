#pragma once

// The window's frame through libdecor: its context and frame, with the
// compositor's own title bar where it draws one and libdecor's plugin's
// where it leaves that to the program; the window's size limits; full
// screen, and the frame's hiding there; a maximise undone. A configure is
// answered here and read into a plain value, which the window takes.

#include <libdecor.h>
#include <wayland-client.h>

#include <deque>
#include <string>
#include <utility>

#include "display/screen.hpp"
#include "display/window_layer.hpp"

namespace sigdots {

// What the compositor's configures have said of the window's size.
struct frame_configuration {
  // In full screen or maximised, the compositor's size, or the last one it
  // gave; otherwise the window's own.
  bool covering = false;
  int covering_width = screen_width;
  int covering_height = screen_height;

  int width() const { return covering ? covering_width : screen_width; }
  int height() const { return covering ? covering_height : screen_height; }
};

class wayland_frame {
 public:
  // A close request goes to `events`.
  explicit wayland_frame(std::deque<window_event>& events) : events_(events) {}
  wayland_frame(const wayland_frame&) = delete;
  wayland_frame& operator=(const wayland_frame&) = delete;

  // Without `title_bar_plugin`, libdecor starts without its plugin, for a
  // compositor that draws the title bar itself. False where libdecor
  // refuses.
  bool open(wl_display* display, wl_surface* surface, const std::string& title, bool full_screen,
            bool title_bar_plugin);
  void release();

  // The compositor decides where the window goes and configures it.
  void map() { libdecor_frame_map(frame_); }
  // Tells whether the window is in full screen afterwards. The frame is
  // hidden in full screen unless the window's own surface has the keyboard.
  bool switch_full_screen(bool wanted, bool window_has_keyboard);
  // Undoes the maximise of the last configure, if there was one, once its
  // picture is out.
  void undo_any_maximise();

  // Whether a configure has come since the last take: the window's next
  // commit answers it.
  bool take_configure() { return std::exchange(configure_taken_, false); }
  // Whether a configure has put the window into full screen or taken it out
  // since the last take, against what the window last asked: the window's
  // state is the compositor's. The size limits have followed; the frame
  // follows with follow_full_screen.
  bool take_full_screen_change() { return std::exchange(full_screen_changed_, false); }
  void follow_full_screen(bool window_has_keyboard);
  bool configured() const { return configured_; }
  bool full_screen() const { return full_screen_; }
  const frame_configuration& configuration() const { return configuration_; }
  bool failed() const { return failed_; }

  // From libdecor's listeners.
  void configure(libdecor_configuration* configuration);
  void close_requested() { events_.push_back({window_event_kind::close_request}); }
  void commit_requested() { wl_surface_commit(surface_); }
  void fail() { failed_ = true; }

 private:
  libdecor* new_context(wl_display* display, bool title_bar_plugin);
  void set_size_limits(bool fixed);
  void hide_for_full_screen(bool window_has_keyboard);
  void show_after_full_screen();

  std::deque<window_event>& events_;
  wl_surface* surface_ = nullptr;
  libdecor* context_ = nullptr;
  libdecor_frame* frame_ = nullptr;
  frame_configuration configuration_;
  bool configured_ = false;
  bool configure_taken_ = false;
  bool full_screen_ = false;
  bool full_screen_changed_ = false;
  // Hidden for full screen, since it held the keyboard.
  bool hidden_ = false;
  // A maximise to undo once its picture is out.
  bool restore_due_ = false;
  bool failed_ = false;
};

}  // namespace sigdots
