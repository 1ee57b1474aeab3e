#include "display/wayland/seats.hpp"

#include <algorithm>

#include "display/wayland/globals.hpp"

namespace sigdots {
namespace {

// wl_keyboard.release.
constexpr std::uint32_t seat_version = 5;

wayland_seat& seat_of(void* data) { return *static_cast<wayland_seat*>(data); }

constexpr wl_seat_listener seat_listener{[](void* data, wl_seat*, std::uint32_t capabilities) {
                                           seat_of(data).capabilities(capabilities);
                                         },
                                         [](void*, wl_seat*, const char*) {}};

constexpr wl_keyboard_listener keyboard_listener{
    [](void* data, wl_keyboard*, std::uint32_t format, int file, std::uint32_t size) {
      seat_of(data).keymap(format, file, size);
    },
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
      seat_of(data).entered(surface);
    },
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) { seat_of(data).left(); },
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
       std::uint32_t state) { seat_of(data).key(key, state); },
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
       std::uint32_t locked,
       std::uint32_t group) { seat_of(data).modifiers(depressed, latched, locked, group); },
    [](void*, wl_keyboard*, std::int32_t, std::int32_t) {}};

// The release requests came with later versions; before them a proxy is
// only destroyed.
void release_keyboard(wl_keyboard* keyboard) {
  if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
    wl_keyboard_release(keyboard);
  } else {
    wl_keyboard_destroy(keyboard);
  }
}

void release_seat(wl_seat* seat) {
  if (wl_seat_get_version(seat) >= WL_SEAT_RELEASE_SINCE_VERSION) {
    wl_seat_release(seat);
  } else {
    wl_seat_destroy(seat);
  }
}

}  // namespace

wayland_seat::wayland_seat(wayland_seats& seats, wl_seat* handle, std::uint32_t name)
    : seats_(seats), handle_(handle), name_(name) {
  wl_seat_add_listener(handle_, &seat_listener, this);
}

wayland_seat::~wayland_seat() {
  if (keyboard_ != nullptr) release_keyboard(keyboard_);
  release_seat(handle_);
}

void wayland_seat::drop_keyboard() {
  release_keyboard(keyboard_);
  keyboard_ = nullptr;
  focus_ = nullptr;
  on_window_ = false;
}

void wayland_seat::capabilities(std::uint32_t capabilities) {
  const bool has_keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (has_keyboard && keyboard_ == nullptr) {
    keyboard_ = wl_seat_get_keyboard(handle_);
    wl_keyboard_add_listener(keyboard_, &keyboard_listener, this);
  } else if (!has_keyboard && keyboard_ != nullptr) {
    drop_keyboard();
    seats_.focus_changed();
  }
}

void wayland_seat::keymap(std::uint32_t format, int file, std::uint32_t size) {
  if (!keys_.take_keymap(format, file, size)) seats_.fail();
}

// Any surface of the window will do: weston gives the keyboard to the
// surface of the title bar that was clicked.
void wayland_seat::entered(wl_surface* surface) {
  focus_ = surface;
  on_window_ = true;
  seats_.focus_changed();
}

void wayland_seat::left() {
  focus_ = nullptr;
  on_window_ = false;
  seats_.focus_changed();
}

// A key that reached the window proves that the seat's keyboard is on it,
// whatever came before it.
void wayland_seat::key(std::uint32_t key, std::uint32_t state) {
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
  on_window_ = true;
  seats_.key_pressed(keys_.press_of(key));
}

void wayland_seat::modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                             std::uint32_t group) {
  keys_.take_modifiers(depressed, latched, locked, group);
}

// Every seat counts, as every keyboard does: a user at a second keyboard
// that the compositor keeps on a seat of its own ends the wait as well.
void wayland_seats::add(wl_registry* registry, std::uint32_t name, std::uint32_t version) {
  seats_.emplace_back(
      *this, bind_global<wl_seat>(registry, name, wl_seat_interface, version, seat_version), name);
}

bool wayland_seats::remove(std::uint32_t name) {
  const auto gone = std::ranges::find(seats_, name, &wayland_seat::name);
  if (gone == seats_.end()) return false;
  seats_.erase(gone);
  if (seats_.empty()) fail();
  focus_changed();
  return true;
}

bool wayland_seats::keyboard_on(const wl_surface* surface) const {
  return std::ranges::any_of(
      seats_, [surface](const wayland_seat& each) { return each.focus() == surface; });
}

void wayland_seats::key_pressed(const key_press& key) {
  focus_changed();
  events_.push_back({.kind = window_event_kind::key_press, .key = key});
}

// The window is active while the keyboard of any seat is on it.
void wayland_seats::focus_changed() {
  const bool active = std::ranges::any_of(seats_, &wayland_seat::on_window);
  if (active == active_) return;
  active_ = active;
  events_.push_back({.kind = window_event_kind::activity_change, .active = active});
}

}  // namespace sigdots
