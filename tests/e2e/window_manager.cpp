#include "window_manager.hpp"

#include <algorithm>
#include <cstdlib>

namespace sigdots::e2e {
namespace {

constexpr std::string_view default_window_manager = "openbox";

const std::vector<window_manager>& table() {
  static const std::vector<window_manager> managers{
      // Names its check window before its start-up ends, and a window mapped
      // in between can stay unmanaged for good.
      {.name = "openbox",
       .program = "openbox",
       .arguments = {"--sm-disable", "--startup", "touch {started_mark}"},
       .makes_started_mark = true},
      // GNOME's window manager on its own, as an X11 compositing manager.
      {.name = "mutter",
       .program = "mutter",
       .arguments = {"--x11", "--sm-disable"},
       .needs_session_bus = true},
      // Xfce's; its settings come over the session bus.
      {.name = "xfwm4",
       .program = "xfwm4",
       .arguments = {"--sm-client-disable"},
       .needs_session_bus = true},
      {.name = "icewm",
       .program = "icewm",
       .habits = {{window_manager_habit::takes_super_key, "icewm opens its start menu on Super"}}},
      // Its default style's background goes through a helper that shows a
      // dialog over the desktop when no image program is installed. An init
      // file that lacks the version of its format is replaced with the
      // default one.
      {.name = "fluxbox",
       .program = "fluxbox",
       .files = {{".fluxbox/init", "session.configVersion: 13\n"},
                 {".fluxbox/overlay", "background: none\n"}}},
      // Tiling, but it floats a window whose smallest and largest sizes are
      // equal, as the program's are. Its default configuration starts a bar,
      // a first-run wizard and desktop helpers; this one starts only the
      // mark, which i3 runs once it manages the screen.
      {.name = "i3",
       .program = "i3",
       .arguments = {"-c", "{dir}/i3-config"},
       .files = {{"i3-config", "exec touch {started_mark}\n"}},
       .makes_started_mark = true},
      // Beside the six: a desktop with no window manager (a kiosk, a bare
      // startx), and one whose window manager died and left its properties
      // on the root window.
      {.name = "none", .program = nullptr},
      {.name = "openbox_killed",
       .program = "openbox",
       .arguments = {"--sm-disable", "--startup", "touch {started_mark}"},
       .makes_started_mark = true,
       .killed_once_ready = true},
  };
  return managers;
}

}  // namespace

const char* window_manager::leaves_out(window_manager_habit habit) const {
  const auto entry = std::find_if(habits.begin(), habits.end(), [habit](const auto& candidate) {
    return candidate.habit == habit;
  });
  return entry == habits.end() ? nullptr : entry->reason;
}

const window_manager* chosen_window_manager() {
  const char* chosen = std::getenv("SIGDOTS_E2E_WINDOW_MANAGER");
  return window_manager_named(chosen != nullptr && *chosen != '\0' ? std::string_view(chosen)
                                                                   : default_window_manager);
}

const window_manager* window_manager_named(std::string_view name) {
  const auto& managers = table();
  const auto found =
      std::find_if(managers.begin(), managers.end(),
                   [name](const window_manager& manager) { return manager.name == name; });
  return found == managers.end() ? nullptr : &*found;
}

std::string with_session_paths(std::string_view text, const std::string& directory,
                               const std::string& started_mark) {
  static constexpr std::string_view directory_mark = "{dir}";
  static constexpr std::string_view started_mark_name = "{started_mark}";
  std::string filled;
  while (!text.empty()) {
    if (text.starts_with(directory_mark)) {
      filled += directory;
      text.remove_prefix(directory_mark.size());
    } else if (text.starts_with(started_mark_name)) {
      filled += started_mark;
      text.remove_prefix(started_mark_name.size());
    } else {
      filled += text.front();
      text.remove_prefix(1);
    }
  }
  return filled;
}

}  // namespace sigdots::e2e
