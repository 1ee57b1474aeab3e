// The time from the start of a process to the complete picture in its
// window. Starts the program in a folder on the current X display, reads
// its window's pixels back as fast as the server returns them, and prints
// two times in milliseconds from the start: to the first capture of the
// window, and to the first capture of the final picture, the one that then
// stays unchanged for the settle time. Then it ends the program (its
// standard error is dropped, and with it the report of that end).
//
// Usage: first_picture_timer PROGRAM FOLDER TITLE [SETTLE_MS]
// Exit code 0 with the two times on standard output, 1 with a message on
// standard error when no window with that title showed a picture.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int window_width = 640;
constexpr int window_height = 480;
constexpr int default_settle_ms = 1000;
constexpr std::chrono::microseconds poll_pause{500};
// Gives up when no picture has settled by then.
constexpr std::chrono::seconds give_up_after{20};

// The window may be unmapped or gone between two requests; the next poll
// finds out, so such errors are not fatal here.
int ignore_error(Display* /*display*/, XErrorEvent* /*event*/) { return 0; }

bool has_title(Display* display, Window window, std::string_view title) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) == 0 || name == nullptr) return false;
  const bool same = title == name;
  XFree(name);
  return same;
}

// The viewable window of the plot's size with that title, searched below
// `parent` (a window manager puts it into a frame of its own); None when
// there is none yet.
Window find_window(Display* display, Window parent, std::string_view title) {
  Window root = None;
  Window parent_of_parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, parent, &root, &parent_of_parent, &children, &count) == 0) return None;
  Window found = None;
  for (unsigned i = 0; i < count && found == None; ++i) {
    XWindowAttributes attributes{};
    if (has_title(display, children[i], title) &&
        XGetWindowAttributes(display, children[i], &attributes) != 0 &&
        attributes.map_state == IsViewable && attributes.width == window_width &&
        attributes.height == window_height) {
      found = children[i];
    } else {
      found = find_window(display, children[i], title);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The window's pixels, empty when they could not be read.
std::vector<char> capture(Display* display, Window window) {
  XImage* image = XGetImage(display, window, 0, 0, window_width, window_height, AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  const auto size = static_cast<std::size_t>(image->bytes_per_line) * window_height;
  std::vector<char> pixels(image->data, image->data + size);
  XDestroyImage(image);
  return pixels;
}

double milliseconds_between(clock_type::time_point from, clock_type::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: %s PROGRAM FOLDER TITLE [SETTLE_MS]\n", argv[0]);
    return 2;
  }
  const char* const program = argv[1];
  const char* const folder = argv[2];
  const std::string_view title = argv[3];
  const std::chrono::milliseconds settle{argc == 5 ? std::atoi(argv[4]) : default_settle_ms};

  Display* const display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "first_picture_timer: no X display\n");
    return 1;
  }
  XSetErrorHandler(ignore_error);

  const clock_type::time_point start = clock_type::now();
  const pid_t child = fork();
  if (child == 0) {
    const int nowhere = open("/dev/null", O_WRONLY);
    if (nowhere >= 0) dup2(nowhere, STDERR_FILENO);
    if (chdir(folder) == 0) execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child < 0) {
    std::fprintf(stderr, "first_picture_timer: cannot start %s\n", program);
    return 1;
  }

  Window window = None;
  std::vector<char> latest;
  clock_type::time_point first_seen{};
  clock_type::time_point latest_seen{};
  clock_type::time_point now = start;
  for (; now - start < give_up_after; now = clock_type::now()) {
    // The server is the program's too: a pause between requests keeps it
    // from serving the timer alone.
    std::this_thread::sleep_for(poll_pause);
    if (window == None) {
      window = find_window(display, DefaultRootWindow(display), title);
      if (window == None) continue;
    }
    std::vector<char> pixels = capture(display, window);
    now = clock_type::now();
    if (pixels.empty()) {
      // Unmapped again, or gone: look for it anew.
      window = None;
      latest.clear();
      continue;
    }
    if (latest.empty() && first_seen == clock_type::time_point{}) first_seen = now;
    if (pixels != latest) {
      latest = std::move(pixels);
      latest_seen = now;
    } else if (now - latest_seen >= settle) {
      break;
    }
  }

  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);
  // A window of one colour shows no picture yet, however long it stays.
  const bool uniform =
      std::adjacent_find(latest.begin(), latest.end(), std::not_equal_to<>()) == latest.end();
  if (uniform || now - start >= give_up_after) {
    std::fprintf(stderr, "first_picture_timer: no settled picture in a window titled %.*s\n",
                 static_cast<int>(title.size()), title.data());
    return 1;
  }
  std::printf("%.1f %.1f\n", milliseconds_between(start, first_seen),
              milliseconds_between(start, latest_seen));
  return 0;
}
