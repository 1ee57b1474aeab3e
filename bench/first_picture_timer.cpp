// The time from the start of a process to the complete picture in its
// window. Starts the program in a folder on the current X display, reads
// its window's pixels back whenever the server reports that they changed,
// and prints two times in milliseconds from the start: to the first capture
// of the window, and to the first capture of the final picture, the one that
// then stays unchanged for the settle time; then the start itself, in
// seconds of CLOCK_MONOTONIC, for lining the run up with other logs of the
// same clock. Then it ends the program (its standard error is dropped, and
// with it the report of that end).
//
// Given a key (its keysym name, as "q"), it ends the program with that key
// instead: it gives the window the keyboard focus, presses and releases the
// key through XTEST and prints, fourth, the milliseconds from the press to
// the program's end.
//
// The timer waits on the server's events rather than asking it in a loop:
// the server is the program's too, and every request of the timer's delays
// the program's own. It learns of new top-level windows from the root
// window, of their showing from the windows themselves, and of every change
// to the picture from the DAMAGE extension, and reads the pixels through
// MIT-SHM.
//
// Usage: first_picture_timer PROGRAM FOLDER TITLE [SETTLE_MS [KEY]]
// Exit code 0 with the times on standard output, 1 with a message on
// standard error when no window with that title showed a picture or the key
// did not end the program.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "program_start.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int default_settle_ms = 1000;
// Gives up when no picture has settled by then.
constexpr std::chrono::seconds give_up_after{20};
// Gives up when the key has not ended the program by then.
constexpr std::chrono::seconds key_give_up_after{10};
constexpr auto end_poll_interval = std::chrono::microseconds{200};

// A window may be gone between its event and the timer's request about it;
// the next event tells, so such errors are not fatal here.
int ignore_error(Display* /*display*/, XErrorEvent* /*event*/) { return 0; }

bool has_title(Display* display, Window window, std::string_view title) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) == 0 || name == nullptr) return false;
  const bool same = title == name;
  XFree(name);
  return same;
}

// Of whatever size: 640x480, or that at the desktop's scale.
bool is_shown_plot(Display* display, Window window, std::string_view title) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable && has_title(display, window, title);
}

// The window's pixels, read through shared memory: the server copies them
// there in a fraction of the time it takes to send them over the connection,
// which both the timer's figure and the program waiting behind it would
// otherwise carry.
class window_capture {
 public:
  window_capture(Display* display, Window window) : display_(display), window_(window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) return;
    image_ = XShmCreateImage(display, attributes.visual, attributes.depth, ZPixmap, nullptr,
                             &segment_, attributes.width, attributes.height);
    if (image_ == nullptr) return;
    const auto size = static_cast<std::size_t>(image_->bytes_per_line) * image_->height;
    segment_.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (segment_.shmid < 0) return;
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    // Removed now, the segment goes when both sides have let it go.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (segment_.shmaddr == reinterpret_cast<char*>(-1)) return;
    attached_ = XShmAttach(display, &segment_) != 0;
  }
  ~window_capture() {
    if (attached_) XShmDetach(display_, &segment_);
    if (segment_.shmaddr != nullptr && segment_.shmaddr != reinterpret_cast<char*>(-1)) {
      shmdt(segment_.shmaddr);
    }
    if (image_ != nullptr) {
      image_->data = nullptr;
      XDestroyImage(image_);
    }
  }
  window_capture(const window_capture&) = delete;
  window_capture& operator=(const window_capture&) = delete;

  // The window's pixels, empty when they could not be read.
  std::vector<char> pixels() {
    if (!attached_ || XShmGetImage(display_, window_, image_, 0, 0, AllPlanes) == 0) return {};
    const auto size = static_cast<std::size_t>(image_->bytes_per_line) * image_->height;
    return {image_->data, image_->data + size};
  }

 private:
  Display* display_;
  Window window_;
  XImage* image_ = nullptr;
  XShmSegmentInfo segment_{};
  bool attached_ = false;
};

double milliseconds_between(clock_type::time_point from, clock_type::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The captures of one window from its showing on.
class picture_watch {
 public:
  picture_watch(Display* display, clock_type::time_point start)
      : display_(display), start_(start) {}

  // Watches a new top-level window until it shows, when it is the plot.
  void follow(Window window, std::string_view title) {
    if (window_ != None) return;
    XSelectInput(display_, window, StructureNotifyMask);
    // It may have shown before the timer listened.
    if (is_shown_plot(display_, window, title)) watch(window);
  }
  void shown(Window window, std::string_view title) {
    if (window_ == None && is_shown_plot(display_, window, title)) watch(window);
  }
  void changed() {
    XDamageSubtract(display_, damage_, None, None);
    take_capture();
  }
  bool settled(clock_type::time_point now, std::chrono::milliseconds settle) const {
    return !latest_.empty() && now - latest_seen_ >= settle;
  }
  bool shows_picture() const {
    // A window of one colour shows no picture yet, however long it stays.
    return !latest_.empty() && std::adjacent_find(latest_.begin(), latest_.end(),
                                                  std::not_equal_to<>()) != latest_.end();
  }
  Window window() const { return window_; }
  double window_ms() const { return milliseconds_between(start_, first_seen_); }
  double picture_ms() const { return milliseconds_between(start_, latest_seen_); }

 private:
  void watch(Window window) {
    window_ = window;
    damage_ = XDamageCreate(display_, window, XDamageReportNonEmpty);
    capture_ = std::make_unique<window_capture>(display_, window);
    take_capture();
  }
  void take_capture() {
    std::vector<char> pixels = capture_->pixels();
    const clock_type::time_point now = clock_type::now();
    if (pixels.empty() || pixels == latest_) return;
    if (latest_.empty()) first_seen_ = now;
    latest_ = std::move(pixels);
    latest_seen_ = now;
  }

  Display* display_;
  clock_type::time_point start_;
  Window window_ = None;
  Damage damage_ = None;
  std::unique_ptr<window_capture> capture_;
  std::vector<char> latest_;
  clock_type::time_point first_seen_{};
  clock_type::time_point latest_seen_{};
};

// Handles everything the server has sent so far.
void handle_events(Display* display, int damage_event_base, picture_watch& watch,
                   std::string_view title) {
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == CreateNotify) {
      watch.follow(event.xcreatewindow.window, title);
    } else if (event.type == MapNotify) {
      watch.shown(event.xmap.window, title);
    } else if (event.type == damage_event_base + XDamageNotify) {
      watch.changed();
    }
  }
}

// Follows the program's windows until the picture has settled; prints the
// two times and the start, and gives the program's window, or None when no
// picture settled.
Window time_picture(Display* display, int damage_event_base, clock_type::time_point start,
                    std::string_view title, std::chrono::milliseconds settle) {
  picture_watch watch(display, start);
  clock_type::time_point now = start;
  while (!watch.settled(now, settle) && now - start < give_up_after) {
    handle_events(display, damage_event_base, watch, title);
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, 10);
    now = clock_type::now();
  }
  if (!watch.shows_picture() || now - start >= give_up_after) {
    std::fprintf(stderr, "first_picture_timer: no settled picture in a window titled %.*s\n",
                 static_cast<int>(title.size()), title.data());
    return None;
  }
  const double start_seconds = std::chrono::duration<double>(start.time_since_epoch()).count();
  std::printf("%.1f %.1f %.6f", watch.window_ms(), watch.picture_ms(), start_seconds);
  return watch.window();
}

// Presses the key on the focused window and prints the time from the press
// to the program's end; false when it did not end.
bool time_key_to_end(Display* display, Window window, const char* key, pid_t child) {
  const KeySym symbol = XStringToKeysym(key);
  const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
  if (code == 0) {
    std::fprintf(stderr, "first_picture_timer: no key %s on the keyboard\n", key);
    return false;
  }
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  const clock_type::time_point press = clock_type::now();
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XFlush(display);
  // Polled rather than waited for, so that a program that does not end
  // cannot hold the timer.
  while (clock_type::now() - press < key_give_up_after) {
    if (waitpid(child, nullptr, WNOHANG) == child) {
      std::printf(" %.1f", milliseconds_between(press, clock_type::now()));
      return true;
    }
    std::this_thread::sleep_for(end_poll_interval);
  }
  std::fprintf(stderr, "first_picture_timer: the key %s did not end the program\n", key);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) {
    std::fprintf(stderr, "usage: %s PROGRAM FOLDER TITLE [SETTLE_MS [KEY]]\n", argv[0]);
    return 2;
  }
  const char* const program = argv[1];
  const char* const folder = argv[2];
  const std::string_view title = argv[3];
  const std::chrono::milliseconds settle{argc >= 5 ? std::atoi(argv[4]) : default_settle_ms};
  const char* const key = argc == 6 ? argv[5] : nullptr;

  Display* const display = XOpenDisplay(nullptr);
  int damage_event_base = 0;
  int damage_error_base = 0;
  if (display == nullptr ||
      XDamageQueryExtension(display, &damage_event_base, &damage_error_base) == False ||
      XShmQueryExtension(display) == False) {
    std::fprintf(stderr,
                 "first_picture_timer: no X display with the DAMAGE and MIT-SHM extensions\n");
    return 1;
  }
  XSetErrorHandler(ignore_error);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const clock_type::time_point start = clock_type::now();
  const pid_t child = sigdots::bench::start_in_folder(program, folder);
  if (child < 0) {
    std::fprintf(stderr, "first_picture_timer: cannot start %s\n", program);
    return 1;
  }

  const Window window = time_picture(display, damage_event_base, start, title, settle);
  const bool ended_by_key =
      window != None && key != nullptr && time_key_to_end(display, window, key, child);
  if (window != None) std::printf("\n");
  if (!ended_by_key) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }
  XCloseDisplay(display);
  return window != None && (key == nullptr || ended_by_key) ? 0 : 1;
}
