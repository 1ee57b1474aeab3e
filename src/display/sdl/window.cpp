// The picture reaches the display in three steps: an 8-bit SDL surface laid
// over the presentation's copy of the screen buffer reads its colour
// indices in place and carries the palette; the marked rows are blitted
// from it onto the window surface, which turns each index into its colour;
// only those rows are then sent on to the display. In full screen on a
// display large enough to enlarge the picture, the rows are blitted onto a
// surface of the picture's size in the window surface's format instead, and
// enlarged from there onto the window surface.

#include "display/sdl/window.hpp"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <utility>

#include "display/full_screen_placement.hpp"
#include "display/pixel_enlargement.hpp"
#include "display/sdl/desktop_video.hpp"
#include "display/sdl/keys.hpp"
#include "process/standard_error.hpp"

namespace sigdots {
namespace {

constexpr int bits_per_index = 8;
constexpr int indexed_palette_size = 256;
constexpr int colour_mask = palette_size - 1;
// The picture as it stands, in a window and wherever there is no surface to
// place it on.
constexpr picture_placement unscaled_placement{1, 0, 0};

static_assert(sizeof(screen_picture) == screen_width * screen_height,
              "the surface reads the picture as one block of rows");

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

// Standard error is muted while video starts, for what a driver writes
// there past SDL's log.
bool start_video_driver(const char* driver) {
  // Over SDL_VIDEODRIVER in the environment, which SDL otherwise prefers to
  // a hint even when it is empty.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
  const standard_error_muted muted;
  return SDL_Init(SDL_INIT_VIDEO) == 0;
}

// Only a real display will do. Left to itself, SDL falls back to its
// offscreen driver and "opens" a window that nobody sees; those drivers are
// used only when SDL_VIDEODRIVER asks for them by name; otherwise the
// desktop's own drivers are tried in their order.
bool start_video() {
  // An empty name asks for nothing, as if it were not set.
  if (const char* chosen = std::getenv(SDL_HINT_VIDEODRIVER);
      chosen != nullptr && *chosen != '\0') {
    return start_video_driver(chosen);
  }
  return start_desktop_video(start_video_driver);
}

bool is_enter(key_identity key) {
  return key == key_identity::enter || key == key_identity::keypad_enter;
}

// Windows' own word on each Enter press that SDL turns into an event. SDL
// hands each message that its pump reads to the hook just before it
// dispatches the message, and each event to the watch as it makes it, so
// an Enter press event made right after the hook saw an Enter press message
// was made from that message. A message dispatched past SDL's pump (in a
// window's move loop) leaves its event without one.
struct enter_press_notes {
  std::optional<enter_message> dispatched;
  // One for each Enter press event yet to be taken from SDL's queue.
  std::deque<std::optional<enter_message>> of_events;
};

void SDLCALL note_message(void* notes, void*, unsigned int message, Uint64 key, Sint64 flags) {
  static_cast<enter_press_notes*>(notes)->dispatched = enter_press_message(message, key, flags);
}

int SDLCALL note_event(void* notes_data, SDL_Event* event) {
  auto* const notes = static_cast<enter_press_notes*>(notes_data);
  if (event->type == SDL_KEYDOWN && is_enter(sdl_key_press(event->key.keysym).identity)) {
    notes->of_events.push_back(std::exchange(notes->dispatched, std::nullopt));
  }
  return 0;
}

// Desktop full screen: the display keeps its mode and the picture sits in its
// middle, on black, enlarged as far as whole numbers allow. A real mode
// change would outlive a killed process.
Uint32 mode_flags(bool full_screen) { return full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0; }

class sdl_display final : public window_layer {
 public:
  bool open(const screen_picture& picture, const std::string& title, bool full_screen) override;
  void show() override;
  void finish_opening() override;
  void close() override;

  void apply_palette(const palette& colours) override;
  void show_rows(row_range rows) override;
  std::optional<window_event> next_event() override;
  bool switch_full_screen(bool wanted) override;

  bool busy() const override { return !display_watched_ || sdl_called_in_last_pass_; }
  int descriptor() const override { return -1; }
  // SDL's Windows driver works on the window's messages, each of which ends
  // the wait, and keeps the screen saver off through the thread's execution
  // state and by refusing the screen saver's message. Its one periodic task
  // keeps a cursor clip that the program never asks for (no grab, no
  // relative mouse), so the thread idles until a message comes.
  void note_input(bool arrived) override { display_input_arrived_ = arrived; }

 private:
  void fetch_window_surface();
  SDL_Rect draw_rows(row_range rows);
  void show_whole_picture();
  void keep_window_size();
  window_event activity_change(bool active);
  window_event activity_change();
  window_event key_event(const SDL_KeyboardEvent& key);
  std::optional<window_event> handle_window_event(Uint8 event);
  std::optional<window_event> event_of(const SDL_Event& event);
  bool pump_due() const;
  // The end of a pass's events.
  std::optional<window_event> no_more_events();

  SDL_Window* window_ = nullptr;
  SDL_Surface* picture_ = nullptr;
  SDL_Surface* window_surface_ = nullptr;
  // The picture in the window surface's colours, from which it is enlarged;
  // only while the placement enlarges it.
  SDL_Surface* colour_picture_ = nullptr;
  SDL_Cursor* arrow_ = nullptr;
  bool full_screen_ = false;
  // Whether the presentation thread's waits watch the display's input
  // (presentation_wake): where they cannot, every pass pumps SDL's events
  // and no pass idles.
  bool display_watched_ = false;
  // The display sent something during the last pause or idle time.
  bool display_input_arrived_ = false;
  // SDL was called beyond its checks in this pass, and in the last one.
  // Whatever SDL read from the display meanwhile may wait in SDL's own
  // queue. True at first, for what the window's set-up brought.
  bool sdl_called_in_pass_ = true;
  bool sdl_called_in_last_pass_ = true;
  bool pumping_ = false;
  // Where the picture sits on the window surface, and how large: the whole
  // of it as a window, its middle in full screen, enlarged where there is
  // room.
  picture_placement placement_ = unscaled_placement;
  bool screen_saver_was_enabled_ = false;
  // The activity last reported, and a key press held back behind a change
  // of it.
  bool reported_active_ = true;
  std::optional<window_event> held_back_;
  enter_press_notes enter_presses_;
};

bool sdl_display::open(const screen_picture& picture, const std::string& title, bool full_screen) {
  SDL_LogSetOutputFunction(discard_message, nullptr);
  set_hints();
  SDL_SetWindowsMessageHook(note_message, &enter_presses_);
  if (!start_video()) return false;
  SDL_AddEventWatch(note_event, &enter_presses_);
  full_screen_ = full_screen;
  window_ =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen_width,
                       screen_height, SDL_WINDOW_HIDDEN | mode_flags(full_screen));
  // SDL only reads the pixels of a surface that is blitted from.
  picture_ = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<colour_index*>(picture.front().data()),
                                                screen_width, screen_height, bits_per_index,
                                                screen_width, SDL_PIXELFORMAT_INDEX8);
  if (window_ == nullptr || picture_ == nullptr) return false;
  display_watched_ = presentation_wake::watches_display(-1);
  // SDL starts a palette white; until the open sets the real one every
  // index shows black, like the cleared picture.
  apply_palette(palette{});
  // Keys are judged by their identity; an input method must not take them.
  SDL_StopTextInput();
  fetch_window_surface();
  return window_surface_ != nullptr;
}

void sdl_display::show() { SDL_ShowWindow(window_); }

void sdl_display::finish_opening() {
  SDL_RaiseWindow(window_);
  arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  SDL_SetCursor(arrow_);
  screen_saver_was_enabled_ = SDL_IsScreenSaverEnabled() == SDL_TRUE;
  SDL_DisableScreenSaver();
}

void sdl_display::close() {
  SDL_FreeSurface(picture_);
  SDL_FreeSurface(colour_picture_);
  SDL_FreeCursor(arrow_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (screen_saver_was_enabled_) SDL_EnableScreenSaver();
  SDL_DelEventWatch(note_event, &enter_presses_);
  SDL_Quit();
  SDL_SetWindowsMessageHook(nullptr, nullptr);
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
  sdl_called_in_pass_ = true;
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
  // There is a surface to enlarge from exactly when the scale is above 1.
  if (colour_picture_ == nullptr) {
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
  sdl_called_in_pass_ = true;
}

void sdl_display::show_whole_picture() {
  draw_rows(all_picture_rows);
  SDL_UpdateWindowSurface(window_);
}

// Some window managers grant another client's request for a new size, or
// come back from full screen a few pixels off; the window is 640x480
// whatever they do.
void sdl_display::keep_window_size() {
  if (full_screen_) return;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  if (width != screen_width || height != screen_height) {
    SDL_SetWindowSize(window_, screen_width, screen_height);
  }
}

window_event sdl_display::activity_change(bool active) {
  reported_active_ = active;
  return {.kind = window_event_kind::activity_change, .active = active};
}

window_event sdl_display::activity_change() {
  const Uint32 flags = SDL_GetWindowFlags(window_);
  return activity_change((flags & SDL_WINDOW_INPUT_FOCUS) != 0 &&
                         (flags & SDL_WINDOW_MINIMIZED) == 0);
}

// A key reaches only the window that has the keyboard, so it proves the
// window active whatever focus events came before it, or failed to come.
// An Enter press came with Alt, or as a repeat, where SDL or its own
// message says so: the message knows the keys that SDL forgot, and SDL
// knows Alt for a press sent as WM_KEYDOWN, whose message never carries it.
window_event sdl_display::key_event(const SDL_KeyboardEvent& key) {
  window_event press{.kind = window_event_kind::key_press, .key = sdl_key_press(key.keysym)};
  press.key.repeat = key.repeat != 0;
  if (is_enter(press.key.identity) && !enter_presses_.of_events.empty()) {
    if (const std::optional<enter_message> message = enter_presses_.of_events.front()) {
      press.key.alt_held = press.key.alt_held || message->alt_held;
      press.key.repeat = press.key.repeat || message->repeat;
    }
    enter_presses_.of_events.pop_front();
  }
  const bool active = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) == 0;
  if (active == reported_active_) return press;
  held_back_ = press;
  return activity_change(active);
}

bool sdl_display::switch_full_screen(bool wanted) {
  if (SDL_SetWindowFullscreen(window_, mode_flags(wanted)) == 0) {
    full_screen_ = wanted;
  } else {
    SDL_SetWindowFullscreen(window_, mode_flags(full_screen_));
  }
  fetch_window_surface();
  sdl_called_in_pass_ = true;
  return full_screen_;
}

std::optional<window_event> sdl_display::handle_window_event(Uint8 event) {
  switch (event) {
    // Nothing behind the window keeps its content, so an uncovered window
    // is painted whole from the picture.
    case SDL_WINDOWEVENT_EXPOSED:
      show_whole_picture();
      return std::nullopt;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      return activity_change();
    // A maximise, where the window manager offers one for a window of one
    // size, asks for the full-screen switch; the window goes back to normal.
    case SDL_WINDOWEVENT_MAXIMIZED:
      SDL_RestoreWindow(window_);
      return window_event{window_event_kind::full_screen_request};
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      keep_window_size();
      fetch_window_surface();
      show_whole_picture();
      return window_event{window_event_kind::picture_lost};
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      fetch_window_surface();
      show_whole_picture();
      return window_event{window_event_kind::picture_lost};
    // The close button, the window's own close request. SDL follows it
    // with SDL_QUIT when the last window is asked to close, which says the
    // same again; with SDL's signal handlers off nothing else sends that.
    case SDL_WINDOWEVENT_CLOSE:
      return window_event{window_event_kind::close_request};
    default:
      return std::nullopt;
  }
}

std::optional<window_event> sdl_display::event_of(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      return key_event(event.key);
    case SDL_WINDOWEVENT:
      return handle_window_event(event.window.event);
    case SDL_DISPLAYEVENT:
      fetch_window_surface();
      show_whole_picture();
      return window_event{window_event_kind::picture_lost};
    default:
      return std::nullopt;
  }
}

// Pumping SDL's events reads the display's connection several times over
// and runs SDL's own bookkeeping, which in a pass with nothing to do would
// cost more than all the rest of it. An event can only be waiting when the
// display has sent something, or when SDL was called beyond the checks in
// the last pass or this one (it queues events of its own, and reads the
// connection while it waits for replies).
bool sdl_display::pump_due() const {
  return !display_watched_ || display_input_arrived_ || sdl_called_in_pass_ ||
         sdl_called_in_last_pass_;
}

std::optional<window_event> sdl_display::next_event() {
  if (held_back_) return std::exchange(held_back_, std::nullopt);
  if (!pumping_) {
    if (!pump_due()) return no_more_events();
    pumping_ = true;
  }
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) {
    sdl_called_in_pass_ = true;
    if (std::optional<window_event> meant = event_of(event)) return meant;
  }
  return no_more_events();
}

std::optional<window_event> sdl_display::no_more_events() {
  pumping_ = false;
  sdl_called_in_last_pass_ = sdl_called_in_pass_;
  sdl_called_in_pass_ = false;
  return std::nullopt;
}

}  // namespace

std::unique_ptr<window_layer> make_sdl_window_layer() { return std::make_unique<sdl_display>(); }

}  // namespace sigdots
