#pragma once

// The compositor's seats, each with its keyboard, that keyboard's keymap and
// the surface it is on. A seat is its listeners' data, so what a keyboard
// says reaches its own seat directly. The seats tell the window, as its
// events, of key presses and of whether a keyboard of any seat is on it.

#include <wayland-client.h>

#include <cstdint>
#include <deque>
#include <list>

#include "display/wayland/keyboard.hpp"
#include "display/window_layer.hpp"

namespace sigdots {

class wayland_seats;

class wayland_seat {
 public:
  wayland_seat(wayland_seats& seats, wl_seat* handle, std::uint32_t name);
  ~wayland_seat();
  wayland_seat(const wayland_seat&) = delete;
  wayland_seat& operator=(const wayland_seat&) = delete;

  std::uint32_t name() const { return name_; }
  // The surface that the seat's keyboard is on: the window's own, a surface
  // of its title bar, or none.
  wl_surface* focus() const { return focus_; }
  bool on_window() const { return on_window_; }

  // What the compositor sends, through the listeners.
  void capabilities(std::uint32_t capabilities);
  void keymap(std::uint32_t format, int file, std::uint32_t size);
  void entered(wl_surface* surface);
  void left();
  void key(std::uint32_t key, std::uint32_t state);
  void modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                 std::uint32_t group);

 private:
  void drop_keyboard();

  wayland_seats& seats_;
  wl_seat* const handle_;
  const std::uint32_t name_;
  wl_keyboard* keyboard_ = nullptr;
  xkb_keyboard keys_;
  wl_surface* focus_ = nullptr;
  // Its keyboard is on a surface of the window, or has typed there since it
  // last left.
  bool on_window_ = false;
};

class wayland_seats {
 public:
  explicit wayland_seats(std::deque<window_event>& events) : events_(events) {}
  wayland_seats(const wayland_seats&) = delete;
  wayland_seats& operator=(const wayland_seats&) = delete;

  void add(wl_registry* registry, std::uint32_t name, std::uint32_t version);
  // False where `name` is no seat's.
  bool remove(std::uint32_t name);
  void release() { seats_.clear(); }

  bool empty() const { return seats_.empty(); }
  // A keymap that cannot be read, or the last seat gone: no key can reach
  // the window any more.
  bool failed() const { return failed_; }
  // Whether the keyboard of any seat is on `surface`.
  bool keyboard_on(const wl_surface* surface) const;

  // From the seats.
  void key_pressed(const key_press& key);
  void focus_changed();
  void fail() { failed_ = true; }

 private:
  std::deque<window_event>& events_;
  // A seat's address is its listeners' data, so it stays where it is.
  std::list<wayland_seat> seats_;
  bool active_ = true;
  bool failed_ = false;
};

}  // namespace sigdots
