// Times one close: starts the program in a directory, waits until its window
// titled as given is on the screen and the program has had `settle_ms` to go
// idle, then sends the close request that a task bar sends (_NET_CLOSE_WINDOW
// through the root window, which the window manager passes on as
// WM_DELETE_WINDOW) and prints the milliseconds from the request to the
// program's end. An idle program is the case that needs the wake: nothing
// else would make it look at the close before its next timed pass.
//
// Usage: close_latency_timer PROGRAM DIRECTORY TITLE SETTLE_MS

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using clock_type = std::chrono::steady_clock;

Window find_window(Display* display, Window parent, const char* title) {
  Window root = None;
  Window parent_of = None;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, parent, &root, &parent_of, &children, &count) == 0) return None;
  Window found = None;
  for (unsigned i = 0; i < count && found == None; ++i) {
    char* name = nullptr;
    XWindowAttributes attributes{};
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
      if (std::strcmp(name, title) == 0 &&
          XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
      XFree(name);
    }
    if (found == None) found = find_window(display, children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: close_latency_timer PROGRAM DIRECTORY TITLE SETTLE_MS\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "close_latency_timer: no display\n");
    return 2;
  }
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(argv[2]) != 0) _exit(127);
    execl(argv[1], argv[1], static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = clock_type::now() + std::chrono::seconds(10);
  Window window = None;
  while (window == None && clock_type::now() < deadline) {
    window = find_window(display, DefaultRootWindow(display), argv[3]);
    if (window == None) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (window == None) {
    std::fprintf(stderr, "close_latency_timer: no window titled %s\n", argv[3]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[4])));

  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;  // from a pager or task bar
  const auto requested = clock_type::now();
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
  int status = 0;
  waitpid(child, &status, 0);
  const auto ended = clock_type::now();
  XCloseDisplay(display);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "close_latency_timer: the program did not end with exit code 0\n");
    return 1;
  }
  std::printf("%.1f\n", std::chrono::duration<double, std::milli>(ended - requested).count());
  return 0;
}
