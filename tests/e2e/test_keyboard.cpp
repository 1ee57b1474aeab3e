// A keyboard for the Wayland end-to-end tests: a virtual keyboard with the US
// layout on the compositor's seat, there from its start to its end, that
// types on command. A seat whose keyboards come and go would give a client
// that starts in between no keymap at all.
//
//   sigdots_test_keyboard COMMAND_FD [SEAT]
//
// The keyboard goes onto the seat named SEAT, or onto the first seat offered.
// Each line read from COMMAND_FD is a chord of Linux key codes, pressed in
// order and released in reverse; after "+" only pressed, held down, and
// after "-" only released. Writes "ready" on standard output once the
// keyboard is on the seat, and "typed" after each chord once the compositor
// has taken it. Ends at the end of its input. Like a real keyboard's, its
// modifiers reach the compositor beside its keys: a virtual keyboard tells
// them itself.

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

struct seat_globals {
  const char* wanted_seat = nullptr;
  std::vector<wl_seat*> seats;
  wl_seat* seat = nullptr;
  zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

// wl_seat.name.
constexpr std::uint32_t named_seat_version = 2;

void seat_named(void* data, wl_seat* seat, const char* name) {
  auto* globals = static_cast<seat_globals*>(data);
  if (std::strcmp(name, globals->wanted_seat) == 0) globals->seat = seat;
}

const wl_seat_listener seat_listener{[](void*, wl_seat*, std::uint32_t) {}, seat_named};

void add_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                std::uint32_t version) {
  auto* globals = static_cast<seat_globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->wanted_seat != nullptr &&
      version >= named_seat_version) {
    auto* const seat = static_cast<wl_seat*>(
        wl_registry_bind(registry, name, &wl_seat_interface, named_seat_version));
    wl_seat_add_listener(seat, &seat_listener, globals);
    globals->seats.push_back(seat);
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 &&
             globals->wanted_seat == nullptr && globals->seat == nullptr) {
    globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    globals->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  }
}

void remove_global(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registry_listener{add_global, remove_global};

template <typename object, void (*unref)(object*)>
struct xkb_unref {
  void operator()(object* each) const { unref(each); }
};
using keymap_ptr = std::unique_ptr<xkb_keymap, xkb_unref<xkb_keymap, xkb_keymap_unref>>;
using state_ptr = std::unique_ptr<xkb_state, xkb_unref<xkb_state, xkb_state_unref>>;

// A standard US keyboard, as the system's XKB data describes it.
keymap_ptr us_keymap() {
  const std::unique_ptr<xkb_context, xkb_unref<xkb_context, xkb_context_unref>> context(
      xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  if (!context) return nullptr;
  const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
  return keymap_ptr(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

// The compositor reads the keymap from a file, up to and with its final
// zero byte.
bool send_keymap(zwp_virtual_keyboard_v1* keyboard, xkb_keymap* keymap) {
  const std::unique_ptr<char, decltype(&std::free)> text(
      xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1), std::free);
  if (!text) return false;
  const std::string keymap_text(text.get());
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  if (fd < 0) return false;
  const std::size_t size = keymap_text.size() + 1;
  const bool written = write(fd, keymap_text.c_str(), size) == static_cast<ssize_t>(size);
  // The request takes a copy of the descriptor.
  if (written) {
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(size));
  }
  close(fd);
  return written;
}

std::uint32_t milliseconds_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// xkbcommon numbers keys from 8 on; the protocol, as evdev does, from 0.
constexpr std::uint32_t evdev_offset = 8;

void press(zwp_virtual_keyboard_v1* keyboard, xkb_state* state, std::uint32_t key, bool pressed) {
  zwp_virtual_keyboard_v1_key(
      keyboard, milliseconds_now(), key,
      pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  if (xkb_state_update_key(state, key + evdev_offset, pressed ? XKB_KEY_DOWN : XKB_KEY_UP) == 0) {
    return;
  }
  zwp_virtual_keyboard_v1_modifiers(keyboard,
                                    xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                                    xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                                    xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
                                    xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
}

void type_chord(zwp_virtual_keyboard_v1* keyboard, xkb_state* state,
                const std::vector<std::uint32_t>& chord) {
  for (const std::uint32_t key : chord) press(keyboard, state, key, true);
  for (auto key = chord.rbegin(); key != chord.rend(); ++key) press(keyboard, state, *key, false);
}

void say(const char* word) {
  std::puts(word);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return 2;
  FILE* const commands = fdopen(std::atoi(argv[1]), "r");
  wl_display* const display = wl_display_connect(nullptr);
  if (commands == nullptr || display == nullptr) return 1;
  seat_globals globals;
  if (argc == 3) globals.wanted_seat = argv[2];
  wl_registry_add_listener(wl_display_get_registry(display), &registry_listener, &globals);
  // The seats' names come in answer to their binds.
  if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0 ||
      globals.seat == nullptr || globals.manager == nullptr) {
    return 1;
  }
  zwp_virtual_keyboard_v1* const keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
  const keymap_ptr keymap = us_keymap();
  const state_ptr state(keymap ? xkb_state_new(keymap.get()) : nullptr);
  if (!state || !send_keymap(keyboard, keymap.get()) || wl_display_roundtrip(display) < 0) {
    return 1;
  }
  say("ready");

  char* line = nullptr;
  std::size_t capacity = 0;
  while (getline(&line, &capacity, commands) > 0) {
    std::istringstream codes(line);
    const char half = static_cast<char>(codes.peek());
    if (half == '+' || half == '-') codes.get();
    std::vector<std::uint32_t> chord;
    for (std::uint32_t code = 0; codes >> code;) chord.push_back(code);
    if (half == '+') {
      for (const std::uint32_t key : chord) press(keyboard, state.get(), key, true);
    } else if (half == '-') {
      for (const std::uint32_t key : chord) press(keyboard, state.get(), key, false);
    } else {
      type_chord(keyboard, state.get(), chord);
    }
    if (wl_display_roundtrip(display) < 0) return 1;
    say("typed");
  }
  std::free(line);
  zwp_virtual_keyboard_v1_destroy(keyboard);
  wl_display_disconnect(display);
  return 0;
}
