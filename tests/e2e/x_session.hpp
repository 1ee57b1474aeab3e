#pragma once

// A private X desktop for a test suite: an X server (Xvfb, or Xorg with its
// dummy video driver where the screen's monitors matter) on a display number
// that the server picks itself, so that suites can run side by side, with
// the chosen window manager (window_manager.hpp) managing its windows as on
// a user's desktop, given a session bus where it wants one.

#include <X11/Xlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "temporary_directory.hpp"
#include "window_manager.hpp"

namespace sigdots::e2e {

struct screen_size {
  int width;
  int height;
  int depth = 24;  // of the server's root window and its visual
};

// The screen of a common desktop, where the window has room around it.
inline constexpr screen_size desktop_screen{1024, 768};

// Xvfb's screen is one monitor of a fixed size. Xorg's dummy driver (run as
// root, which the tests are) has RandR's outputs, which xrandr's commands
// resize, add and place as monitors of one screen; the session's size is
// then what they make of it.
struct x_server {
  bool xorg_dummy = false;
  // xrandr's arguments, one command each, run in turn before the window
  // manager starts.
  std::vector<std::vector<std::string>> output_layout{};
};

class x_session {
 public:
  // Starts the server with a screen of `size`, given `server_arguments`
  // beyond its own (as "-extension", "MIT-SHM" takes an extension away), and
  // the window manager, and waits until both are ready.
  explicit x_session(screen_size size, const std::vector<std::string>& server_arguments = {});
  // As above, under `manager` rather than the chosen one, on `server`.
  x_session(screen_size size, const std::vector<std::string>& server_arguments,
            const window_manager* manager, const x_server& server = {});
  ~x_session();
  x_session(const x_session&) = delete;
  x_session& operator=(const x_session&) = delete;

  bool ready() const { return display_ != nullptr && failure_.empty(); }
  // Null when SIGDOTS_E2E_WINDOW_MANAGER names none of the table.
  const window_manager* manager() const { return manager_; }
  // Why the session is not ready.
  const std::string& failure() const { return failure_; }

  const std::string& display_name() const { return display_name_; }
  Display* display() const { return display_; }
  Window root() const { return DefaultRootWindow(display_); }
  Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

  // Whether a live window manager manages the windows.
  bool managed() const { return managed_; }

  // Kills the window manager (SIGKILL), as a crash would: what it wrote on
  // the root window stays behind.
  void kill_window_manager();
  // Starts `manager` on a desktop that has none, as a user who starts one
  // after the program does, and waits until it is ready.
  bool start_window_manager(const window_manager& manager);

  // A property of 32-bit items of `type`: windows, atoms, numbers; empty
  // where the window has none.
  std::vector<unsigned long> numbers_property(Window window, Atom property, Atom type) const;

  // The top-level windows that the window manager manages, oldest first;
  // without one, the root's children that are shown.
  std::vector<Window> client_windows() const;

  // Takes the server away under its clients, as a crash of the server or the
  // end of the desktop would: this side's own connection is closed first, so
  // that only the clients notice. The session is not ready afterwards.
  void end_server();

  // Runs xrandr with `arguments` on the session's display: whether it
  // succeeded.
  bool change_outputs(const std::vector<std::string>& arguments) const;

  // Stops the server in its tracks and lets it go on, as a display that
  // stops answering and comes back would: its clients' connections stay
  // open. This side must make no X call in between.
  void pause_server() const;
  void resume_server() const;

 private:
  bool start_server(const std::vector<std::string>& extra_arguments, const x_server& server);
  std::vector<std::string> xorg_arguments();
  bool start_session_bus();
  bool start_window_manager();
  bool wait_for_window_manager(const std::filesystem::path& started_mark);
  bool window_manager_ready() const;
  void paint_root();

  const window_manager* manager_;
  screen_size screen_;
  // The window manager's home: its files and its started mark.
  test_support::temporary_directory directory_;
  test_support::child_process server_;
  test_support::child_process session_bus_;
  std::string session_bus_address_;
  test_support::child_process window_manager_;
  std::string display_name_;
  Display* display_ = nullptr;
  std::string failure_;
  bool managed_ = false;
};

// Keeps X errors from ending the test process: errors raised between its
// creation and failed() are collected and reported by failed().
class x_error_trap {
 public:
  explicit x_error_trap(Display* display);
  bool failed();

 private:
  Display* display_;
};

}  // namespace sigdots::e2e
