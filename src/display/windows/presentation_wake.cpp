// SDL's own wait serves: it sleeps in the window thread's message queue
// until a message or an event comes, or its time is up. A wake is an event
// of the program's own pushed into SDL's queue, which ends the wait from
// any thread; the event handling passes it by.

#include "display/presentation_wake.hpp"

#include <SDL.h>

#include <array>

namespace sigdots {
namespace {

constexpr Uint32 wake_event = SDL_USEREVENT;

int as_milliseconds(presentation_wake::duration limit) {
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(limit).count());
}

}  // namespace

// The queue needs SDL's event part, which the window's video start would
// otherwise bring; SDL must not take the interrupt meanwhile (the console's
// Ctrl+C belongs to the program's fault handling).
bool presentation_wake::open() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
}

void presentation_wake::close() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

bool presentation_wake::watches_display(int) { return true; }

// The event that ends the wait stays in the queue for the event handling;
// SDL tells no failure apart from the time running out.
display_input presentation_wake::watch_display(int, duration limit) {
  return SDL_WaitEventTimeout(nullptr, as_milliseconds(limit)) == 1 ? display_input::arrived
                                                                    : display_input::none;
}

bool presentation_wake::idle(int) {
  const bool arrived = SDL_WaitEvent(nullptr) == 1;
  take_wakes();
  return arrived;
}

void presentation_wake::wake() {
  SDL_Event event{};
  event.type = wake_event;
  SDL_PushEvent(&event);
}

std::uint64_t presentation_wake::take_wakes() {
  std::array<SDL_Event, 16> taken{};
  std::uint64_t count = 0;
  int got = 0;
  while ((got = SDL_PeepEvents(taken.data(), static_cast<int>(taken.size()), SDL_GETEVENT,
                               wake_event, wake_event)) > 0) {
    count += static_cast<std::uint64_t>(got);
  }
  return count;
}

}  // namespace sigdots
