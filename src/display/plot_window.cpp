#include "display/plot_window.hpp"

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "display/presentation.hpp"
#include "display/window_title.hpp"
#include "process/end_steps.hpp"
#include "process/fault_signals.hpp"
#include "process/main_thread_wake.hpp"

namespace sigdots {
namespace {

// How long the close waits for the presentation thread to take the window
// down. A display that has stopped answering (a dropped ssh link, a frozen
// remote server, a suspended compositor) keeps the thread inside its call
// to it for good; past this the program ends without it, and the window
// goes with the connection when the process ends.
constexpr auto window_close_limit = std::chrono::milliseconds(500);

plot_screen the_screen;
std::thread presentation_thread;
// Ready once the presentation thread has ended, however it ended.
std::future<void> presentation_ended;

// The main thread's waits: a test of what it waits for, and while that
// fails, a safe point and a sleep until the next wake. The presentation
// thread wakes it when its word on the window comes, and when a key or a
// close request arrives (the display's loss comes as one); an interrupt or
// a termination request wakes it as well. So a waiting program wakes for
// nothing else.
template <typename condition>
void wait_until(condition done) {
  while (!done()) {
    end_if_signalled();
    sleep_until_woken();
  }
}

void present(plot_screen& screen, const std::string& title, bool full_screen,
             std::promise<bool> ready, std::promise<void> ended) {
  ended.set_value_at_thread_exit();
  run_presentation(screen, title, full_screen, std::move(ready));
}

// One attempt at a display: starts the presentation thread and waits for
// its word. On failure the thread has ended, and with it everything that it
// set up.
bool start_presentation(const std::string& title, bool full_screen) {
  std::promise<bool> ready;
  std::future<bool> display_up = ready.get_future();
  std::promise<void> ended;
  presentation_ended = ended.get_future();
  the_screen.running = true;
  try {
    presentation_thread = std::thread(present, std::ref(the_screen), title, full_screen,
                                      std::move(ready), std::move(ended));
  } catch (const std::system_error&) {
    // No thread, no window: the same failure as having no display.
    the_screen.running = false;
    return false;
  }
  // A safe point too: a display that stops answering while the window is
  // set up must not keep an interrupt or a termination request waiting.
  wait_until([&display_up] {
    return display_up.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  if (display_up.get()) return true;
  the_screen.running = false;
  presentation_thread.join();
  return false;
}

}  // namespace

plot_screen& plot_window_screen() { return the_screen; }

error_number open_plot_window() {
  the_screen.reset();
  const std::string title = own_window_title();
  // Without their wakes neither thread could wait; like a thread that
  // cannot be started, that is a display that cannot be had.
  if (!open_main_thread_wake() || !the_screen.wake.open()) {
    return set_error_number(illegal_function_call);
  }
  // Full screen is tried only when no window can be had at all.
  if (!start_presentation(title, false) && !start_presentation(title, true)) {
    the_screen.wake.close();
    return set_error_number(illegal_function_call);
  }
  {
    const std::lock_guard<std::mutex> guard(the_screen.lock);
    the_screen.set_palette(default_palette);
    the_screen.mark_all_rows();
    the_screen.is_open = true;
  }
  register_end_step(close_plot_window);
  return set_error_number(no_error);
}

void wait_for_key() {
  wait_until([] {
    // A pass holds the lock only to copy what it shows, never while it
    // waits on the display, so a display that has stopped answering never
    // keeps the wait from its safe point.
    const std::lock_guard<std::mutex> guard(the_screen.lock);
    return the_screen.take_key_arrived();
  });
}

void close_plot_window() {
  the_screen.running = false;
  // An idle presentation thread would otherwise see the flag only when its
  // idle time runs out.
  the_screen.wake.wake();
  // The end sequence never begins while this thread holds the screen lock
  // (the rule beside end_if_signalled), and a fault ends the program without
  // the end steps, so there is no lock to give back here.
  the_screen.is_open = false;
  if (!presentation_thread.joinable()) return;
  if (presentation_ended.wait_for(window_close_limit) != std::future_status::ready) return;
  presentation_thread.join();
  the_screen.wake.close();
}

}  // namespace sigdots
