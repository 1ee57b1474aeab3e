#include "x_session.hpp"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "program_path.hpp"

namespace sigdots::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto start_limit = 10s;
constexpr auto stop_grace = 2s;
constexpr auto ready_poll_interval = 10ms;
constexpr int display_number_poll_ms = 100;
// Whatever shows through a window that does not paint itself is this colour,
// which no plot pixel has.
constexpr unsigned long root_red = 255, root_green = 0, root_blue = 255;

void stop(test_support::child_process& program) {
  if (program.pid() <= 0 || program.has_ended()) return;
  program.send_signal(SIGTERM);
  if (!program.wait_for_end(stop_grace)) {
    program.send_signal(SIGKILL);
    program.wait_for_end(stop_grace);
  }
}

std::string output_of(const test_support::child_process& program) {
  return program.start_failure() + program.standard_error();
}

// The code of the latest X error; Xlib's handler is one for the process.
int last_error_code = 0;

int record_error(Display*, XErrorEvent* event) {
  last_error_code = event->error_code;
  return 0;
}

// Reads the display number that Xvfb writes to `fd` once it accepts clients.
std::string read_display_number(int fd) {
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + start_limit;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, display_number_poll_ms) <= 0) continue;
    char character = 0;
    if (read(fd, &character, 1) != 1) break;
    if (character == '\n') return number;
    number += character;
  }
  return {};
}

std::vector<Window> window_list_property(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::vector<Window> windows;
  if (XGetWindowProperty(display, window, property, 0, 4096, False, XA_WINDOW, &type, &format,
                         &count, &remaining, &data) == Success &&
      type == XA_WINDOW && format == 32) {
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    windows.assign(ids, ids + count);
  }
  if (data != nullptr) XFree(data);
  return windows;
}

unsigned long pixel_value(unsigned long intensity, unsigned long mask) {
  const int shift = __builtin_ctzl(mask);
  return ((intensity * (mask >> shift)) / 255) << shift;
}

}  // namespace

x_error_trap::x_error_trap(Display* display) : display_(display) {
  XSync(display_, False);
  last_error_code = 0;
}

bool x_error_trap::failed() {
  XSync(display_, False);
  return last_error_code != 0;
}

x_session::x_session() {
  XSetErrorHandler(record_error);
  if (!start_server() || !start_window_manager()) return;
  paint_root();
}

x_session::~x_session() {
  if (display_ != nullptr) XCloseDisplay(display_);
  stop(window_manager_);
  stop(server_);
}

bool x_session::start_server() {
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_CLOEXEC) != 0) {
    failure_ = "no pipe for Xvfb";
    return false;
  }
  // Only the write end goes to the server.
  fcntl(ends[1], F_SETFD, 0);
  const bool started =
      server_.start({program_in_path("Xvfb"),
                     {"-displayfd", std::to_string(ends[1]), "-screen", "0",
                      std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24",
                      "-nolisten", "tcp", "-noreset"},
                     test_support::environment_without({}),
                     "/"});
  close(ends[1]);
  const std::string number = started ? read_display_number(ends[0]) : std::string();
  close(ends[0]);
  if (number.empty()) {
    server_.wait_for_end(ready_poll_interval);
    failure_ = "Xvfb did not start: " + output_of(server_);
    return false;
  }
  display_name_ = ":" + number;
  display_ = XOpenDisplay(display_name_.c_str());
  if (display_ == nullptr) {
    failure_ = "cannot connect to Xvfb on " + display_name_;
    return false;
  }
  return true;
}

// openbox names its check window on the root early in its start-up, but a
// window mapped before the start-up ends can stay unmanaged for good: so the
// session is ready only once openbox has also run its start-up command.
bool x_session::start_window_manager() {
  const std::filesystem::path started_mark = marks_.path() / "openbox-started";
  auto environment = test_support::environment_without({"DISPLAY"});
  environment.push_back("DISPLAY=" + display_name_);
  if (window_manager_.start({program_in_path("openbox"),
                             {"--sm-disable", "--startup", "touch " + started_mark.string()},
                             environment,
                             "/"})) {
    const auto deadline = std::chrono::steady_clock::now() + start_limit;
    // Waiting on openbox between the checks keeps its output flowing.
    while (!window_manager_.wait_for_end(ready_poll_interval) &&
           std::chrono::steady_clock::now() < deadline) {
      if (std::filesystem::exists(started_mark) && window_manager_ready()) return true;
    }
  }
  failure_ = "openbox did not take over " + display_name_ + ": " + output_of(window_manager_);
  return false;
}

// A window manager that follows the desktop conventions names a check window
// on the root, and the check window names itself.
bool x_session::window_manager_ready() const {
  const Atom check = atom("_NET_SUPPORTING_WM_CHECK");
  const auto named = window_list_property(display_, root(), check);
  if (named.size() != 1) return false;
  const auto confirmed = window_list_property(display_, named[0], check);
  return confirmed.size() == 1 && confirmed[0] == named[0];
}

void x_session::paint_root() {
  const Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
  XSetWindowBackground(display_, root(),
                       pixel_value(root_red, visual->red_mask) |
                           pixel_value(root_green, visual->green_mask) |
                           pixel_value(root_blue, visual->blue_mask));
  XClearWindow(display_, root());
  XSync(display_, False);
}

void x_session::end_server() {
  if (display_ != nullptr) XCloseDisplay(display_);
  display_ = nullptr;
  server_.send_signal(SIGKILL);
  server_.wait_for_end(stop_grace);
}

void x_session::pause_server() const { server_.send_signal(SIGSTOP); }

void x_session::resume_server() const { server_.send_signal(SIGCONT); }

std::vector<Window> x_session::client_windows() const {
  return window_list_property(display_, root(), atom("_NET_CLIENT_LIST"));
}

}  // namespace sigdots::e2e
