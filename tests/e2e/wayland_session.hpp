#pragma once

// A private Wayland desktop for a test suite: sway on its headless backend,
// with the tests' virtual keyboard on its seat for the whole session.
//
// The test reads the desktop through sway's own tools, each run as a
// short-lived client of the session: the window tree from swaymsg, pixels
// from grim.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "picture.hpp"
#include "sigdots_run.hpp"
#include "wayland_compositor.hpp"

namespace sigdots::e2e {

// In physical pixels at a whole-number scale: room for the picture twice
// over in full screen both ways, not three times either way, and a margin
// above and below.
inline constexpr int output_width = 1280;
inline constexpr int output_height = 1024;
inline constexpr int output_full_screen_scale = 2;

// The output's scale, from SIGDOTS_E2E_OUTPUT_SCALE ("2", "1.5"); 1 where it
// is not set. At a fractional scale the output is of that size in its
// clients' pixels, so that grim reads its physical pixels as they are.
struct output_scale {
  std::string text = "1";
  double value = 1;
  int physical_width = output_width;
  int physical_height = output_height;

  bool whole() const { return value == static_cast<int>(value); }
  // The output's size as its clients see it.
  int logical_width() const { return static_cast<int>(physical_width / value); }
  int logical_height() const { return static_cast<int>(physical_height / value); }
};

// A toplevel window as sway's tree shows it.
struct wayland_view {
  std::string title;
  int pid = 0;
  std::string shell;  // "xdg_shell" for a Wayland client, "xwayland" for an X one
  bool floating = false;
  bool full_screen = false;
  bool focused = false;
  // sway's inhibit_idle: the screen saver is held off while it is shown.
  bool inhibits_idle = false;
  // The client's own area on the output, without sway's border.
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class wayland_session {
 public:
  // Starts sway and the keyboard and waits until both are ready.
  wayland_session();
  ~wayland_session();
  wayland_session(const wayland_session&) = delete;
  wayland_session& operator=(const wayland_session&) = delete;

  // False where sway could not be started at all, as on a machine without it.
  bool compositor_started() const { return compositor_.started(); }
  bool ready() const { return failure_.empty(); }
  // Why the session is not ready.
  const std::string& failure() const { return failure_; }

  // What a run of the program needs to open its window here.
  const desktop_access& access() const { return compositor_.access(); }
  const output_scale& scale() const { return scale_; }

  // Every toplevel window, or nothing when sway does not answer.
  std::optional<std::vector<wayland_view>> views() const;
  // The window with this title, if there is one.
  std::optional<wayland_view> find_view(const std::string& title) const;

  // The output's physical pixels in the given rectangle of its clients'
  // coordinates.
  std::optional<rgb_image> capture(int x, int y, int width, int height) const;

  // Presses the keys in order and releases them in reverse, as one chord.
  // Linux key codes (KEY_ESC, ...); true once the compositor has taken them.
  bool press_keys(const std::vector<std::uint32_t>& chord);
  // Presses the keys and holds them down; lets them go.
  bool hold_keys(const std::vector<std::uint32_t>& chord);
  bool let_go(const std::vector<std::uint32_t>& chord);

  // Adds the seat `name` beside sway's own, as a second user's keyboard at
  // the same desktop: a seat of its own that takes no device but the tests'
  // second keyboard. True once that keyboard is on it.
  bool add_seat(const std::string& name);
  // Presses the keys on the added seat's keyboard, as press_keys does.
  bool press_keys_on_added_seat(const std::vector<std::uint32_t>& chord);
  // Unplugs the added seat's keyboard and plugs in a new one, upon which sway
  // gives the seat's focus again to the window that it is on. sway gives a
  // seat's focus, and so its keys, only to a client that has bound the seat
  // by then, and never again by itself: a program that binds a new seat
  // after its keyboard came gets no key there until then.
  bool replug_added_seat_keyboard();

  // Puts the window of the process `pid` into full screen or takes it out,
  // as sway's Mod+f does.
  bool set_full_screen(int pid, bool full_screen) const;

  // Asks the window with this title to close, as a click on its close button
  // would.
  bool request_close(const std::string& title) const;

  // Stops sway in its tracks (SIGSTOP), as a frozen desktop would, and lets
  // it go on again (SIGCONT). No tool answers while it is stopped.
  bool pause_compositor() const;
  bool resume_compositor() const;
  // Kills sway (SIGKILL), as a desktop that crashes; true once it has gone.
  bool kill_compositor();
  bool compositor_killed() const { return compositor_.process().has_ended(); }

 private:
  // One of the tests' keyboards, typing on command.
  struct test_keyboard {
    test_support::child_process process;
    int commands_fd = -1;
    std::size_t chords_sent = 0;
    ~test_keyboard();
  };

  // On the seat named `seat`, or on sway's first.
  bool start_keyboard(test_keyboard& keyboard, const std::string& seat = "");
  // `half` "+" or "-" before the chord holds its keys down or lets them go.
  static bool type(test_keyboard& keyboard, const std::vector<std::uint32_t>& chord,
                   const std::string& half = "");
  std::optional<std::string> run_tool(const std::string& name,
                                      const std::vector<std::string>& arguments) const;
  std::vector<std::string> client_environment() const;
  std::filesystem::path sway_socket() const;

  // A seat whose keyboards come and go would give a program that starts in
  // between no keymap, so the keyboard is there before any program and
  // stays to the end, which comes after sway's.
  test_keyboard keyboard_;
  std::string added_seat_;
  std::unique_ptr<test_keyboard> added_seat_keyboard_;
  output_scale scale_;
  wayland_compositor compositor_;
  std::string failure_;
};

}  // namespace sigdots::e2e
