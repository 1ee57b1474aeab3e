#pragma once

// Looks at the screen lock from another thread, the way the presentation
// thread meets it.

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "display/screen.hpp"

namespace sigdots {

// True when another thread can take the lock at this moment.
inline bool lock_is_free(plot_screen& screen) {
  bool free = false;
  std::thread([&] {
    if (screen.lock.try_lock()) {
      free = true;
      screen.lock.unlock();
    }
  }).join();
  return free;
}

// Runs `operation` while another thread holds the lock, and tells whether it
// had to wait for that thread to let go. The holder lets go once the operation
// has returned, or after a pause long enough to show that it is waiting.
template <typename operation_type>
bool waited_for_lock(plot_screen& screen, operation_type operation) {
  constexpr std::chrono::milliseconds hold_time{200};
  std::promise<void> holding;
  std::promise<void> finished;
  std::atomic<bool> let_go{false};
  std::thread holder([&] {
    screen.lock.lock();
    holding.set_value();
    finished.get_future().wait_for(hold_time);
    let_go = true;
    screen.lock.unlock();
  });
  holding.get_future().wait();
  operation();
  const bool waited = let_go;
  finished.set_value();
  holder.join();
  return waited;
}

}  // namespace sigdots
