/*
 * Brings up a private X desktop in steps, each relying on the ones before it: the server reports
 * its display number, a connection to it is opened, its outputs are laid out, a session bus and a
 * window manager start, and the root window is painted. The first step to fail leaves its reason
 * in failure_, and the later ones are skipped. The programs are stopped in the reverse order. X
 * errors go into one variable of the whole process instead of ending it, and x_error_trap puts a
 * round trip to the server before and after the calls it watches.
 */
#include "x_session.hpp"

#include <X11/Xatom.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <utility>

#include "program_path.hpp"

namespace sigdots::e2e {
namespace {

using namespace std::chrono_literals;

// Whatever shows through a window that does not paint itself is this colour,
// which no plot pixel has.
constexpr unsigned long root_red = 255, root_green = 0, root_blue = 255;
// From an 8-bit intensity to X's 16 bits.
constexpr unsigned long intensity_scale = 257;

// SIGTERM comes first, so that the program can clean up after itself; it is killed only when it
// outlasts the grace period. Without a positive pid there is no program to signal: to the system,
// pid 0 or -1 means a whole group of processes.
void stop(test_support::child_process& program) {
  if (program.pid() <= 0 || program.has_ended()) return;
  program.send_signal(SIGTERM);
  if (!program.wait_for_end(desktop_stop_grace)) {
    program.kill(desktop_stop_grace);
  }
}

std::string output_of(const test_support::child_process& program) {
  return program.start_failure() + program.standard_error();
}

// The code of the latest X error; Xlib's handler is one for the process.
int last_error_code = 0;

// Takes the place of Xlib's default handler, which prints the error and exits. A later error
// overwrites an earlier one, and Xlib ignores the returned value.
int record_error(Display*, XErrorEvent* event) {
  last_error_code = event->error_code;
  return 0;
}

bool write_file(const std::filesystem::path& path, const std::string& text) {
  // A folder that could not be made needs no check of its own: the file in it then fails to open,
  // which the result reports.
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream file(path);
  file << text;
  // The text may still sit in the stream's buffer, so a full disk shows only once it is flushed.
  return static_cast<bool>(file.flush());
}

}  // namespace

x_error_trap::x_error_trap(Display* display) : display_(display) {
  // Errors arrive some time after the request that caused them. The round trip brings in those of
  // earlier requests before the code is cleared, so that they are not blamed on the trapped ones.
  // The code is shared, so traps must not overlap: a new one clears what an older one would have
  // reported.
  XSync(display_, False);
  last_error_code = 0;
}

bool x_error_trap::failed() {
  // Requests without a reply may still be in Xlib's buffer; their errors are known only after this
  // round trip.
  XSync(display_, False);
  return last_error_code != 0;
}

x_session::x_session(screen_size size, const std::vector<std::string>& server_arguments)
    : x_session(size, server_arguments, chosen_window_manager()) {}

x_session::x_session(screen_size size, const std::vector<std::string>& server_arguments,
                     const window_manager* manager, const x_server& server)
    : manager_(manager), screen_(size) {
  // Set before any display is opened, and left in place for the rest of the process, as the checks
  // below read windows that may be gone.
  XSetErrorHandler(record_error);
  if (manager_ == nullptr) {
    const char* chosen = std::getenv("SIGDOTS_E2E_WINDOW_MANAGER");
    failure_ = std::string("SIGDOTS_E2E_WINDOW_MANAGER=") + (chosen == nullptr ? "" : chosen) +
               " names no window manager of the table in window_manager.cpp";
    return;
  }
  // The order matters: the window manager's environment carries the display name from the first
  // step and the bus address from the second.
  if (!start_server(server_arguments, server) || !start_session_bus() || !start_window_manager()) {
    return;
  }
  // Painted last, over a root background that the window manager may have set while starting.
  paint_root();
}

x_session::~x_session() {
  // This side's connection closes while the server is still there, then the server's other clients
  // go before the server itself. After end_server() the pointer is null and stop() passes over the
  // server that has ended.
  if (display_ != nullptr) XCloseDisplay(display_);
  stop(window_manager_);
  stop(session_bus_);
  stop(server_);
}

bool x_session::start_server(const std::vector<std::string>& extra_arguments,
                             const x_server& server) {
  const char* const program = server.xorg_dummy ? "Xorg" : "Xvfb";
  // With -displayfd the server picks a free display number and writes it to the given descriptor
  // once it accepts clients. Without -noreset it would start afresh whenever its last client left,
  // dropping what was set on the root window.
  std::vector<std::string> arguments{"-displayfd", "{fd}", "-nolisten", "tcp", "-noreset"};
  if (server.xorg_dummy) {
    const std::vector<std::string> own = xorg_arguments();
    // No arguments means that the configuration could not be written; failure_ already says so.
    if (own.empty()) return false;
    arguments.insert(arguments.end(), own.begin(), own.end());
  } else {
    // For desktop_screen this makes "1024x768x24".
    arguments.insert(arguments.end(),
                     {"-screen", "0",
                      std::to_string(screen_.width) + "x" + std::to_string(screen_.height) + "x" +
                          std::to_string(screen_.depth)});
  }
  arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
  const std::string number =
      start_and_read_line(server_, program, arguments, test_support::environment_without({}));
  if (number.empty()) {
    failure_ = std::string(program) + " did not start: " + output_of(server_);
    return false;
  }
  display_name_ = ":" + number;
  display_ = XOpenDisplay(display_name_.c_str());
  if (display_ == nullptr) {
    failure_ = std::string("cannot connect to ") + program + " on " + display_name_;
    return false;
  }
  // Each command sees the outputs as the one before left them, so the first failure ends the
  // start. An empty layout runs no xrandr at all.
  for (const std::vector<std::string>& command : server.output_layout) {
    if (!change_outputs(command)) {
      failure_ = "xrandr could not lay out the outputs of " + display_name_;
      return false;
    }
  }
  return true;
}

// A configuration of the session's own, and an empty folder in place of the
// system's, so that nothing installed for a real display (input drivers,
// quirks) takes part. Without input devices of its own the server still
// has XTEST's. Sharing the console and never switching it lets the server
// run without a seat, as in a container.
std::vector<std::string> x_session::xorg_arguments() {
  // VideoRam, in kilobytes: room for a screen of 3840x2160 at 32 bits per
  // pixel.
  constexpr std::string_view configuration = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
EndSection
)";
  const std::filesystem::path directory = directory_.path() / "xorg";
  std::error_code failed;
  // Making the inner folder makes the outer one too, where the configuration and the log go. The
  // inner one stays empty.
  std::filesystem::create_directories(directory / "xorg.conf.d", failed);
  if (failed || !write_file(directory / "xorg.conf", std::string(configuration))) {
    failure_ = "cannot write Xorg's configuration in " + directory.string();
    return {};
  }
  return {"-config",    (directory / "xorg.conf").string(),
          "-configdir", (directory / "xorg.conf.d").string(),
          "-logfile",   (directory / "xorg.log").string(),
          "-sharevts",  "-novtswitch"};
}

bool x_session::change_outputs(const std::vector<std::string>& arguments) const {
  std::vector<std::string> command{"-display", display_name_};
  command.insert(command.end(), arguments.begin(), arguments.end());
  test_support::child_process xrandr;
  // Succeeds only when xrandr started, ended within the limit, ended by itself rather than by a
  // signal, and returned 0.
  return xrandr.start(
             {program_in_path("xrandr"), command, test_support::environment_without({}), "/"}) &&
         xrandr.wait_for_end(desktop_start_limit) && xrandr.end().exited &&
         xrandr.end().exit_code == 0;
}

// A bus of the session's own, so that nothing the window manager does on it
// reaches the desktop that the tests were started from.
bool x_session::start_session_bus() {
  // The address then stays as it is, empty in a session that never had a bus, and
  // start_window_manager() passes none on.
  if (!manager_->needs_session_bus) return true;
  // --nofork keeps the daemon as this child process, so that stop() reaches it; a daemon that
  // forked would outlive the session.
  session_bus_address_ = start_and_read_line(
      session_bus_, "dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address={fd}"},
      test_support::environment_without({"DBUS_SESSION_BUS_ADDRESS"}));
  if (session_bus_address_.empty()) {
    failure_ = "the session bus did not start: " + output_of(session_bus_);
    return false;
  }
  return true;
}

// The window manager runs with the session's directory as its home, so that
// it reads only the files of the table and the system's defaults.
bool x_session::start_window_manager() {
  // A table entry without a program stands for a bare desktop: the start succeeds, managed_ stays
  // false, and client_windows() reads the root's children instead.
  if (manager_->program == nullptr) return true;
  const std::string directory = directory_.path().string();
  const std::filesystem::path started_mark = directory_.path() / "started";
  const std::string failure_start =
      std::string(manager_->name) + " did not take over " + display_name_;
  for (const window_manager_file& file : manager_->files) {
    if (!write_file(directory_.path() / file.name,
                    with_session_paths(file.text, directory, started_mark.string()))) {
      failure_ = failure_start + ": cannot write " + file.name;
      return false;
    }
  }
  std::vector<std::string> arguments;
  for (const char* argument : manager_->arguments) {
    arguments.push_back(with_session_paths(argument, directory, started_mark.string()));
  }
  // The variables are taken out before the session's own are added, so that none appears twice
  // with the outer desktop's value first. Without the XDG folders' variables, programs fall back
  // to folders under HOME, which is the session's directory.
  auto environment = test_support::environment_without(
      {"DISPLAY", "WAYLAND_DISPLAY", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
       "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"});
  environment.push_back("DISPLAY=" + display_name_);
  environment.push_back("HOME=" + directory);
  environment.push_back("XDG_RUNTIME_DIR=" + directory);
  if (!session_bus_address_.empty()) {
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + session_bus_address_);
  }
  if (window_manager_.start({program_in_path(manager_->program), arguments, environment, "/"}) &&
      wait_for_window_manager(started_mark)) {
    // The start still counts as a success, but managed_ is false again and what the window manager
    // wrote on the root window remains.
    if (manager_->killed_once_ready) kill_window_manager();
    return true;
  }
  failure_ = failure_start + ": " + output_of(window_manager_);
  return false;
}

bool x_session::wait_for_window_manager(const std::filesystem::path& started_mark) {
  // The wait ends early, as a failure, when the window manager exits before it is ready. The
  // steady clock keeps a change of the system's time from moving the deadline.
  const auto deadline = std::chrono::steady_clock::now() + desktop_start_limit;
  // Waiting on the window manager between the checks keeps its output
  // flowing.
  while (!window_manager_.wait_for_end(desktop_poll_interval) &&
         std::chrono::steady_clock::now() < deadline) {
    // Where the table promises a mark, both signs are needed: the mark file and the check window.
    if ((!manager_->makes_started_mark || std::filesystem::exists(started_mark)) &&
        window_manager_ready()) {
      managed_ = true;
      return true;
    }
  }
  return false;
}

void x_session::kill_window_manager() {
  window_manager_.kill(desktop_stop_grace);
  // From here on client_windows() no longer trusts the list on the root window, which nobody
  // updates now.
  managed_ = false;
}

bool x_session::start_window_manager(const window_manager& manager) {
  // Only the address is kept, so `manager` must outlive its use by the session.
  manager_ = &manager;
  return start_session_bus() && start_window_manager();
}

// A window manager that follows the desktop conventions names a check window
// on the root, and the check window names itself.
bool x_session::window_manager_ready() const {
  const Atom check = atom("_NET_SUPPORTING_WM_CHECK");
  const auto named = numbers_property(root(), check, XA_WINDOW);
  if (named.size() != 1) return false;
  // The root's property outlives a window manager that was killed, but its check window does not.
  // Reading the dead window raises an X error, which record_error() takes, and gives an empty
  // list, so a leftover is not mistaken for a running window manager.
  const auto confirmed = numbers_property(named[0], check, XA_WINDOW);
  return confirmed.size() == 1 && confirmed[0] == named[0];
}

// Through the default colour map, which serves every visual class.
std::vector<unsigned long> x_session::numbers_property(Window window, Atom property,
                                                       Atom type) const {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> numbers;
  // The length counts 32-bit units, so at most 4096 items are read. When the type differs, Xlib
  // reports the actual one and no items; when the property is missing, the type is None.
  if (XGetWindowProperty(display_, window, property, 0, 4096, False, type, &actual_type, &format,
                         &count, &remaining, &data) == Success &&
      actual_type == type && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    numbers.assign(items, items + count);
  }
  // Xlib can return a buffer even when the type did not match, so it is freed whatever the
  // outcome.
  if (data != nullptr) XFree(data);
  return numbers;
}

void x_session::paint_root() {
  XColor colour{};
  // 255 * 257 = 65535, X's full intensity, and 0 stays 0.
  colour.red = static_cast<unsigned short>(root_red * intensity_scale);
  colour.green = static_cast<unsigned short>(root_green * intensity_scale);
  colour.blue = static_cast<unsigned short>(root_blue * intensity_scale);
  XAllocColor(display_, DefaultColormap(display_, DefaultScreen(display_)), &colour);
  XSetWindowBackground(display_, root(), colour.pixel);
  // A new background shows only where the window is next cleared or exposed.
  XClearWindow(display_, root());
  XSync(display_, False);
}

void x_session::end_server() {
  if (display_ != nullptr) XCloseDisplay(display_);
  // Makes ready() false and keeps the destructor from closing the connection twice.
  display_ = nullptr;
  server_.kill(desktop_stop_grace);
}

// SIGSTOP cannot be caught or ignored. The system keeps the stopped server's sockets open, so
// clients can still write until the buffers fill, but get no replies.
void x_session::pause_server() const { server_.send_signal(SIGSTOP); }

void x_session::resume_server() const { server_.send_signal(SIGCONT); }

std::vector<Window> x_session::client_windows() const {
  // A window manager commonly puts clients inside frames of its own, so the root's children would
  // be the frames rather than the clients.
  if (managed()) return numbers_property(root(), atom("_NET_CLIENT_LIST"), XA_WINDOW);
  std::vector<Window> shown;
  Window root_window = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display_, root(), &root_window, &parent, &children, &count) == 0) return shown;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    // A child may vanish after the query; its attributes then cannot be read and it is left out.
    // Override-redirect windows, such as menus and tooltips, are ones that a window manager would
    // not manage either.
    if (XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
        attributes.map_state == IsViewable && attributes.override_redirect == False) {
      shown.push_back(children[i]);
    }
  }
  if (children != nullptr) XFree(children);
  return shown;
}

}  // namespace sigdots::e2e
