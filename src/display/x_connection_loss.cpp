#include "display/x_connection_loss.hpp"

#include <pthread.h>
#include <signal.h>

#include <atomic>

namespace sigdots {
namespace {

std::atomic<bool> connection_lost{false};
// Set once the passes begin; only the presentation thread uses it.
plot_screen* presented_screen = nullptr;

// Xlib's default handler writes its message here; the failure report is the
// only text the program writes. The handler is one for the whole process.
int note_lost_connection(Display*) {
  connection_lost = true;
  return 0;
}

// Xlib's default exits here. Returning leaves the connection marked broken.
void end_presentation(Display*, void*) {
  if (presented_screen == nullptr || !presented_screen->running) return;
  presented_screen->key_arrived = true;
  // Unwinds the thread: the pass's lock guard frees the screen lock, and the
  // display's teardown finds the connection lost and leaves SDL alone.
  pthread_exit(nullptr);
}

}  // namespace

void watch_x_connection(Display* display) {
  // A write to a server that has gone away would otherwise raise SIGPIPE on
  // this thread and end the program without a word; held off, the write
  // fails and Xlib reports the loss like any other.
  sigset_t broken_pipe;
  sigemptyset(&broken_pipe);
  sigaddset(&broken_pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &broken_pipe, nullptr);
  XSetIOErrorHandler(note_lost_connection);
  XSetIOErrorExitHandler(display, end_presentation, nullptr);
}

void end_presentation_on_x_loss(plot_screen& screen) { presented_screen = &screen; }

bool x_connection_lost() { return connection_lost; }

}  // namespace sigdots
