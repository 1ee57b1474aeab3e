// The picture reaches the display in three steps: an 8-bit SDL surface laid
// over the screen buffer reads its colour indices in place and carries the
// palette; the marked rows are blitted from it onto the window surface, which
// turns each index into its colour; only those rows are then sent on to the
// display. In full screen on a display large enough to enlarge the picture,
// the rows are blitted onto a surface of the picture's size in the window
// surface's format instead, and enlarged from there onto the window surface.

#include "display/sdl_window.hpp"

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "display/full_screen_placement.hpp"
#include "display/key_press_rules.hpp"
#include "display/pixel_enlargement.hpp"
#include "display/wayland_window.hpp"
#include "display/x11_connection_loss.hpp"
#include "display/x11_window.hpp"
#include "process/fault_signals.hpp"
#include "process/standard_error.hpp"

namespace sigdots {
namespace {

using pass_clock = std::chrono::steady_clock;

constexpr auto pass_pause = std::chrono::milliseconds(10);
// SDL does part of its work on a clock rather than on the display's input:
// a focus change that follows a mode change is passed on 200 ms late, and
// the screen saver is held off every 30 s. So its events are pumped at least this often,
// and an idle presentation thread wakes for that alone.
constexpr auto pump_interval = std::chrono::milliseconds(250);
constexpr int bits_per_index = 8;
constexpr int indexed_palette_size = 256;
constexpr int colour_mask = palette_size - 1;
// The picture as it stands, in a window and wherever there is no surface to
// place it on.
constexpr picture_placement unscaled_placement{1, 0, 0};

static_assert(sizeof(plot_screen::pixels) == screen_width * screen_height,
              "the surface reads the screen buffer as one block of rows");

// The end sequence joins this thread, so an interrupt or a termination
// request must be taken by the main thread, never by this one.
void keep_interrupts_off_this_thread() {
  sigset_t interrupts;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
}

// The failure report is the only text the program writes.
void discard_message(void*, int, SDL_LogPriority, const char*) {}

void set_hints() {
  // SIGINT and SIGTERM belong to the program's fault handling; SDL would
  // turn them into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Video start then leaves the screen saver as it found it, so what SDL
  // reports afterwards is the setting to restore at close.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
}

// libxcb writes an X server's refusal (a missing authorisation, say) and
// libwayland a missing runtime directory straight to standard error, past
// SDL's log; so standard error is muted while video starts.
bool start_video_driver(const char* driver) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
  choose_framebuffer_for(driver);
  const standard_error_muted muted;
  if (std::string_view(driver) == wayland_video_driver && !wayland_compositor_offers_a_seat()) {
    return false;
  }
  return SDL_Init(SDL_INIT_VIDEO) == 0;
}

// Only a real display will do. Left to itself, SDL falls back to its
// offscreen driver and "opens" a window that nobody sees; those drivers are
// used only when SDL_VIDEODRIVER asks for them by name. X11 comes first, as
// in SDL's own order, and Wayland only where a compositor is named.
bool start_video() {
  if (const char* chosen = std::getenv(SDL_HINT_VIDEODRIVER)) return start_video_driver(chosen);
  if (start_video_driver(x11_video_driver)) return true;
  return std::getenv("WAYLAND_DISPLAY") != nullptr && start_video_driver(wayland_video_driver);
}

// Desktop full screen: the display keeps its mode and the picture sits in its
// middle, on black, enlarged as far as whole numbers allow. A real mode
// change would outlive a killed process, and Xvfb has no 640x480 mode to
// change to.
Uint32 mode_flags(bool full_screen) { return full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0; }

// Closed by a call rather than by a destructor: a loss of the X connection
// while it closes ends the thread by unwinding it, which must not pass
// through a destructor.
class sdl_display {
 public:
  sdl_display() = default;
  sdl_display(const sdl_display&) = delete;
  sdl_display& operator=(const sdl_display&) = delete;

  // Everything that decides whether the display can be had, the window
  // still hidden; close releases whatever was set up on the way.
  bool set_up(plot_screen& screen, const std::string& title, bool full_screen);
  // Once the open has its answer: the main thread draws meanwhile, so the
  // picture is ready by the time the window manager has put the window up.
  void show();
  // What the opening leaves until the first picture is out.
  void finish_opening();
  void close();

  // One presentation pass; the caller holds screen.lock. Tells whether the
  // next pass may have something to do without being woken: the thread
  // then pauses rather than idling.
  bool present(plot_screen& screen);

  // The pause after a busy pass, during which the lock is free.
  void pause();

  // The wait after a pass with nothing to do, also without the lock: until
  // the display sends something, `wake` is written or SDL's timed work
  // falls due.
  void idle(presentation_wake& wake);

 private:
  void apply_palette(const palette& colours);
  void fetch_window_surface();
  SDL_Rect draw_rows(row_range rows);
  void show_rows(row_range rows);
  void show_whole_picture();
  void show_again(plot_screen& screen);
  void keep_window_size(const plot_screen& screen);
  void update_active(plot_screen& screen);
  void switch_full_screen(plot_screen& screen);
  void handle_key(plot_screen& screen, const SDL_Keysym& key);
  void handle_window_event(plot_screen& screen, Uint8 event);
  bool pump_due() const;
  // True when there was an event to handle.
  bool handle_events(plot_screen& screen);

  SDL_Window* window_ = nullptr;
  SDL_Surface* picture_ = nullptr;
  SDL_Surface* window_surface_ = nullptr;
  // The picture in the window surface's colours, from which it is enlarged;
  // only while the placement enlarges it.
  SDL_Surface* colour_picture_ = nullptr;
  SDL_Cursor* arrow_ = nullptr;
  // The descriptor of the connection to the X server or the Wayland
  // compositor behind the window; -1 under another window system, where
  // every pass pumps SDL's events and no pass idles.
  int display_connection_ = -1;
  // The display sent something during the last pause or idle time.
  bool display_input_arrived_ = false;
  // The last pass called SDL beyond its checks. Whatever SDL read from the
  // display meanwhile may wait in Xlib's, libxcb's or libwayland's queue,
  // where the connection no longer shows it. True at first, for what the window's set-up brought.
  bool sdl_called_in_last_pass_ = true;
  pass_clock::time_point next_pump_{};
  // Where the picture sits on the window surface, and how large: the whole
  // of it as a window, its middle in full screen, enlarged where there is
  // room.
  picture_placement placement_ = unscaled_placement;
  bool screen_saver_was_enabled_ = false;
};

bool sdl_display::set_up(plot_screen& screen, const std::string& title, bool full_screen) {
  // After a loss of the X connection in an earlier attempt SDL must not be
  // entered again, and the display would be gone for a second attempt too.
  if (x_connection_lost() || !start_video()) return false;
  // Not resizable: SDL gives an X11 window manager 640x480 as both its
  // smallest and its largest size, and lifts that limit itself for full
  // screen. A resizable window with the same limits looks the same to the
  // window manager, but stays held to 640x480 in full screen. Wayland is
  // the other way round (fix_wayland_window_size).
  window_ =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen_width,
                       screen_height, SDL_WINDOW_HIDDEN | mode_flags(full_screen));
  picture_ =
      SDL_CreateRGBSurfaceWithFormatFrom(screen.pixels.front().data(), screen_width, screen_height,
                                         bits_per_index, screen_width, SDL_PIXELFORMAT_INDEX8);
  if (window_ == nullptr || picture_ == nullptr) return false;
  display_connection_ = prepare_x11_window(window_);
  if (display_connection_ < 0) display_connection_ = wayland_connection_of(window_);
  // SDL starts a palette white; until the open sets the real one every
  // index shows black, like the cleared picture.
  apply_palette(palette{});
  // Keys are judged by their identity; an input method must not take them.
  SDL_StopTextInput();
  fetch_window_surface();
  return window_surface_ != nullptr;
}

void sdl_display::show() {
  SDL_ShowWindow(window_);
  fix_wayland_window_size(window_, screen_width, screen_height);
}

void sdl_display::finish_opening() {
  SDL_RaiseWindow(window_);
  arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  SDL_SetCursor(arrow_);
  screen_saver_was_enabled_ = SDL_IsScreenSaverEnabled() == SDL_TRUE;
  SDL_DisableScreenSaver();
}

// Without its X server there is nothing left to close or restore.
void sdl_display::close() {
  if (x_connection_lost()) return;
  SDL_FreeSurface(picture_);
  SDL_FreeSurface(colour_picture_);
  SDL_FreeCursor(arrow_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (screen_saver_was_enabled_) SDL_EnableScreenSaver();
  SDL_Quit();
}

bool sdl_display::present(plot_screen& screen) {
  const bool palette_applied = screen.palette_changed;
  if (palette_applied) {
    apply_palette(screen.colours);
    screen.palette_changed = false;
  }
  const std::optional<row_range> rows = screen.take_marked_rows();
  if (rows) show_rows(*rows);
  const bool shown = palette_applied || rows.has_value();
  const bool handled = (shown || pump_due()) && handle_events(screen);
  sdl_called_in_last_pass_ = shown || handled;
  // Anything else that the next pass could find, the drawing side, the
  // display or the clock brings, and each of them ends the idle time.
  const bool busy = display_connection_ < 0 || sdl_called_in_last_pass_;
  screen.wake.set_idle(!busy);
  return busy;
}

// The pause also watches the display's connection, so that the next pass
// knows without asking whether the display has sent anything. It lasts its full time all the
// same: input does not hurry the next pass.
void sdl_display::pause() {
  const pass_clock::time_point resume = pass_clock::now() + pass_pause;
  if (display_connection_ >= 0) {
    pollfd connection{display_connection_, POLLIN, 0};
    const timespec watch_time{0, std::chrono::nanoseconds(pass_pause).count()};
    // An error counts as input: the pump finds out.
    display_input_arrived_ = ppoll(&connection, 1, &watch_time, nullptr) != 0;
  }
  std::this_thread::sleep_until(resume);
}

void sdl_display::idle(presentation_wake& wake) {
  std::array<pollfd, 2> watched{{{display_connection_, POLLIN, 0}, {wake.descriptor(), POLLIN, 0}}};
  const auto pump_wait = std::max(next_pump_ - pass_clock::now(), pass_clock::duration::zero());
  const auto pump_seconds = std::chrono::floor<std::chrono::seconds>(pump_wait);
  const timespec wait_time{pump_seconds.count(),
                           std::chrono::nanoseconds(pump_wait - pump_seconds).count()};
  const int result = ppoll(watched.data(), watched.size(), &wait_time, nullptr);
  display_input_arrived_ = result < 0 || watched[0].revents != 0;
  if (watched[1].revents != 0) wake.take_wake();
}

// With 4 bits per pixel only an index's low four bits pick its colour, so
// the 16 colours repeat across SDL's 256 entries.
void sdl_display::apply_palette(const palette& colours) {
  std::array<SDL_Color, indexed_palette_size> entries{};
  for (int index = 0; index < indexed_palette_size; ++index) {
    const rgb& colour = colours[index & colour_mask];
    entries[index] = {colour.red, colour.green, colour.blue, SDL_ALPHA_OPAQUE};
  }
  SDL_SetPaletteColors(picture_->format->palette, entries.data(), 0, indexed_palette_size);
}

// SDL makes a new window surface whenever the window's size changes, a
// full-screen switch included, and the old one must not be drawn on again.
// Only a surface larger than the picture has parts that the picture never
// covers, and they stay black. Where no surface for the enlargement can be
// had, the picture stays unscaled in the middle.
void sdl_display::fetch_window_surface() {
  SDL_FreeSurface(colour_picture_);
  colour_picture_ = nullptr;
  placement_ = unscaled_placement;
  window_surface_ = SDL_GetWindowSurface(window_);
  if (window_surface_ == nullptr) return;
  const int width = window_surface_->w;
  const int height = window_surface_->h;
  placement_ = full_screen_placement(width, height);
  if (placement_.scale > 1) {
    colour_picture_ = SDL_CreateRGBSurfaceWithFormat(0, screen_width, screen_height, 0,
                                                     window_surface_->format->format);
    if (colour_picture_ == nullptr) placement_ = centred_placement(width, height, 1);
  }
  if (width != screen_width || height != screen_height) {
    SDL_FillRect(window_surface_, nullptr, SDL_MapRGB(window_surface_->format, 0, 0, 0));
  }
}

// Draws the rows onto the window surface and gives back the part of the
// surface that they cover. Unscaled, SDL's blit converts the indices and
// clips the picture to a display smaller than itself; an enlarged picture
// fits the surface by its placement.
SDL_Rect sdl_display::draw_rows(row_range rows) {
  const int row_count = rows.last - rows.first + 1;
  SDL_Rect source{0, rows.first, screen_width, row_count};
  const int scale = placement_.scale;
  SDL_Rect target{placement_.left, placement_.top + rows.first * scale, screen_width * scale,
                  row_count * scale};
  if (scale == 1) {
    SDL_BlitSurface(picture_, &source, window_surface_, &target);
    return target;
  }
  SDL_Rect converted = source;
  SDL_BlitSurface(picture_, &source, colour_picture_, &converted);
  if (SDL_LockSurface(window_surface_) != 0) return target;
  const int bytes_per_pixel = window_surface_->format->BytesPerPixel;
  const auto* const colour_rows = static_cast<const std::uint8_t*>(colour_picture_->pixels);
  auto* const window_pixels = static_cast<std::uint8_t*>(window_surface_->pixels);
  enlarge_pixels({colour_rows + rows.first * colour_picture_->pitch, colour_picture_->pitch},
                 {screen_width, row_count, bytes_per_pixel}, scale,
                 {window_pixels + target.y * window_surface_->pitch + target.x * bytes_per_pixel,
                  window_surface_->pitch});
  SDL_UnlockSurface(window_surface_);
  return target;
}

void sdl_display::show_rows(row_range rows) {
  const SDL_Rect drawn = draw_rows(rows);
  SDL_UpdateWindowSurfaceRects(window_, &drawn, 1);
}

void sdl_display::show_whole_picture() {
  draw_rows({0, screen_height - 1});
  SDL_UpdateWindowSurface(window_);
}

void sdl_display::show_again(plot_screen& screen) {
  fetch_window_surface();
  show_whole_picture();
  screen.mark_all_rows();
}

// Some window managers grant another client's request for a new size, or
// come back from full screen a few pixels off; the window is 640x480
// whatever they do.
void sdl_display::keep_window_size(const plot_screen& screen) {
  if (screen.full_screen) return;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  if (width != screen_width || height != screen_height) {
    SDL_SetWindowSize(window_, screen_width, screen_height);
  }
}

void sdl_display::update_active(plot_screen& screen) {
  const Uint32 flags = SDL_GetWindowFlags(window_);
  screen.active = (flags & SDL_WINDOW_INPUT_FOCUS) != 0 && (flags & SDL_WINDOW_MINIMIZED) == 0;
  screen.mark_all_rows();
}

void sdl_display::switch_full_screen(plot_screen& screen) {
  const bool wanted = !screen.full_screen;
  if (SDL_SetWindowFullscreen(window_, mode_flags(wanted)) == 0) {
    screen.full_screen = wanted;
  } else {
    SDL_SetWindowFullscreen(window_, mode_flags(screen.full_screen));
  }
  fetch_window_surface();
  screen.palette_changed = true;
  screen.mark_all_rows();
}

void sdl_display::handle_key(plot_screen& screen, const SDL_Keysym& key) {
  switch (key_press_meaning_of(key.sym, key.mod)) {
    case key_press_meaning::counts:
      screen.key_arrived = true;
      break;
    case key_press_meaning::full_screen_switch:
      if (screen.active) switch_full_screen(screen);
      break;
    case key_press_meaning::ignored:
      break;
  }
}

void sdl_display::handle_window_event(plot_screen& screen, Uint8 event) {
  switch (event) {
    // Nothing behind the window keeps its content (Xvfb has no backing
    // store), so an uncovered window is painted whole from the buffer.
    case SDL_WINDOWEVENT_EXPOSED:
      show_whole_picture();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      update_active(screen);
      break;
    // A maximise, where the window manager offers one for a window of one
    // size, asks for the full-screen switch; the window goes back to normal.
    case SDL_WINDOWEVENT_MAXIMIZED:
      SDL_RestoreWindow(window_);
      if (screen.active) switch_full_screen(screen);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      keep_window_size(screen);
      show_again(screen);
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      show_again(screen);
      break;
    // A close request only ends the key wait; the window stays open.
    case SDL_WINDOWEVENT_CLOSE:
      screen.key_arrived = true;
      break;
    default:
      break;
  }
}

// Pumping SDL's events reads the display's connection several times over
// and runs SDL's own bookkeeping, which in a pass with nothing to do would
// cost more than all the rest of it. An event can only be waiting when the
// display has sent something, or when SDL was called beyond the checks in
// the last pass or this one (it queues events of its own, and reads the
// connection while it waits for replies).
bool sdl_display::pump_due() const {
  return display_connection_ < 0 || display_input_arrived_ || sdl_called_in_last_pass_ ||
         pass_clock::now() >= next_pump_;
}

bool sdl_display::handle_events(plot_screen& screen) {
  next_pump_ = pass_clock::now() + pump_interval;
  bool handled = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) {
    handled = true;
    switch (event.type) {
      case SDL_KEYDOWN:
        handle_key(screen, event.key.keysym);
        break;
      case SDL_WINDOWEVENT:
        handle_window_event(screen, event.window.event);
        break;
      case SDL_DISPLAYEVENT:
        show_again(screen);
        break;
      case SDL_QUIT:
        screen.key_arrived = true;
        break;
      default:
        break;
    }
  }
  return handled;
}

}  // namespace

void run_presentation(plot_screen& screen, const std::string& title, bool full_screen,
                      std::promise<bool> ready) {
  const alternate_signal_stack fault_stack;
  keep_interrupts_off_this_thread();
  SDL_LogSetOutputFunction(discard_message, nullptr);
  set_hints();
  watch_x_connection(ready);
  sdl_display display;
  if (!display.set_up(screen, title, full_screen)) {
    display.close();
    end_closing_on_x_loss();
    ready.set_value(false);
    return;
  }
  {
    const std::lock_guard<std::mutex> guard(screen.lock);
    screen.full_screen = full_screen;
    screen.active = true;
  }
  // Taken for each pass and given back for the pause in between.
  std::unique_lock<std::mutex> pass_lock(screen.lock, std::defer_lock);
  end_presentation_on_x_loss(screen, pass_lock);
  ready.set_value(true);
  display.show();
  const auto pass = [&] {
    pass_lock.lock();
    const bool busy = display.present(screen);
    pass_lock.unlock();
    return busy;
  };
  bool busy = pass();
  display.finish_opening();
  while (screen.running) {
    if (busy) {
      display.pause();
    } else {
      display.idle(screen.wake);
    }
    busy = pass();
  }
  end_closing_on_x_loss();
  display.close();
}

}  // namespace sigdots
