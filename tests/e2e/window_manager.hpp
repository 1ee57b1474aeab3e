#pragma once

// The window managers that the desktop suites run under, and what each needs
// to start cleanly in a private session: its command, the files it reads,
// whether it wants a session bus, and how the session tells that it is ready.
// The suites pick one through SIGDOTS_E2E_WINDOW_MANAGER (openbox when it is
// not set).

#include <string>
#include <string_view>
#include <vector>

namespace sigdots::e2e {

// What a window manager does that makes a case meaningless under it.
enum class window_manager_habit {
  takes_super_key,  // Super pressed alone never reaches the window
};

struct window_manager_habit_entry {
  window_manager_habit habit;
  const char* reason;  // one line, for the skipped case
};

// A file that the window manager reads, written into the session's directory
// (its home), with any folders on its path.
struct window_manager_file {
  const char* name;
  const char* text;
};

// In arguments and file texts, "{dir}" stands for the session's directory and
// "{started_mark}" for a file there that the window manager makes once its
// start-up has run.
struct window_manager {
  std::string_view name;
  const char* program;  // looked up in PATH; null for a desktop without one
  std::vector<const char*> arguments{};
  std::vector<window_manager_file> files{};
  bool needs_session_bus = false;
  // Its check window can come before it manages new windows: the session
  // waits for the started mark as well.
  bool makes_started_mark = false;
  // Killed (SIGKILL) once ready, as a crash would: what it wrote on the root
  // window stays behind.
  bool killed_once_ready = false;
  std::vector<window_manager_habit_entry> habits{};

  // Why a case that meets `habit` is left out; null when it is not.
  const char* leaves_out(window_manager_habit habit) const;
};

// The one that SIGDOTS_E2E_WINDOW_MANAGER names; null for a name not in the
// table.
const window_manager* chosen_window_manager();
// The one of that name; null for a name not in the table.
const window_manager* window_manager_named(std::string_view name);

// `text` with the placeholders filled in.
std::string with_session_paths(std::string_view text, const std::string& directory,
                               const std::string& started_mark);

}  // namespace sigdots::e2e
