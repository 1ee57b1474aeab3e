#include "display/x11_connection_loss.hpp"

#include <X11/Xlib.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>

namespace sigdots {
namespace {

std::atomic<bool> connection_lost{false};

// Whom a loss tells at this moment; only the presentation thread, which
// makes every X call, uses these.
std::promise<bool>* waiting_open = nullptr;
plot_screen* presented_screen = nullptr;
std::unique_lock<screen_lock>* presentation_pass_lock = nullptr;

// Xlib's default handler writes its message and ends the process; the
// failure report is the only text the program writes. The handler is one for
// the whole process, and never returns, so that Xlib's exit after it is
// never reached either.
int end_on_lost_connection(Display*) {
  connection_lost = true;
  if (waiting_open != nullptr) waiting_open->set_value(false);
  if (presented_screen != nullptr) {
    if (!presentation_pass_lock->owns_lock()) presentation_pass_lock->lock();
    presented_screen->key_arrived = true;
  }
  // Unwinds the thread: the pass lock frees the screen lock, and nothing on
  // the way calls SDL again.
  pthread_exit(nullptr);
}

}  // namespace

void watch_x_connection(std::promise<bool>& ready) {
  // A write to a server that has gone away would otherwise raise SIGPIPE on
  // this thread and end the program without a word; held off, the write
  // fails and Xlib reports the loss like any other.
  sigset_t broken_pipe;
  sigemptyset(&broken_pipe);
  sigaddset(&broken_pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &broken_pipe, nullptr);
  waiting_open = &ready;
  presented_screen = nullptr;
  presentation_pass_lock = nullptr;
  XSetIOErrorHandler(end_on_lost_connection);
}

void end_presentation_on_x_loss(plot_screen& screen, std::unique_lock<screen_lock>& pass_lock) {
  waiting_open = nullptr;
  presented_screen = &screen;
  presentation_pass_lock = &pass_lock;
}

void end_closing_on_x_loss() {
  waiting_open = nullptr;
  presented_screen = nullptr;
  presentation_pass_lock = nullptr;
}

bool x_connection_lost() { return connection_lost; }

}  // namespace sigdots
