#pragma once

// The plot window's screen state: the paletted picture, its row marks, the
// palette and the flags that the main thread and the presentation thread
// share. It knows nothing of the window facility, so the rendering and its
// tests use it without a display.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "display/presentation_wake.hpp"

namespace sigdots {

inline constexpr int screen_width = 640;
inline constexpr int screen_height = 480;
inline constexpr int palette_size = 16;

using colour_index = std::uint8_t;

inline constexpr colour_index background_colour = 0;
inline constexpr colour_index grid_colour = 1;
inline constexpr colour_index default_foreground_colour = 15;

struct rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  friend bool operator==(const rgb&, const rgb&) = default;
};

using palette = std::array<rgb, palette_size>;

// clang-format off
inline constexpr palette default_palette = {{
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
}};
// clang-format on

// Rows first to last inclusive, top row first.
struct row_range {
  int first;
  int last;
  friend bool operator==(const row_range&, const row_range&) = default;
};

// The rows of the whole picture, for what shows all of it again.
inline constexpr row_range all_picture_rows{0, screen_height - 1};

// The rows from the first of both to the last of both, for what gathers the
// rows to show before it shows them.
inline row_range rows_joined(const std::optional<row_range>& gathered, row_range rows) {
  if (!gathered) return rows;
  return {std::min(gathered->first, rows.first), std::max(gathered->last, rows.last)};
}

using screen_row = std::array<colour_index, screen_width>;
using screen_picture = std::array<screen_row, screen_height>;

struct plot_screen {
  screen_picture pixels{};
  std::array<bool, screen_height> row_marks{};
  palette colours{};
  bool palette_changed = false;

  // The only drawing state: the program sets no clip rectangle, drawing
  // clips to the whole screen, and no background colour, the picture is
  // cleared to background_colour.
  colour_index foreground = default_foreground_colour;

  // The one lock: a presentation pass holds it while it takes the marked
  // rows and the palette and again while it applies what the window's
  // events changed, never while it speaks to the display; a drawing
  // operation holds it for that operation, the key wait for one test of
  // the flag.
  std::mutex lock;
  // Nested acquisitions of the drawing side (main thread only); only the
  // outermost one takes `lock`.
  int drawing_lock_depth = 0;

  bool key_arrived = false;
  bool active = false;
  bool full_screen = false;

  // Marking rows and setting the palette wake an idle presentation thread.
  presentation_wake wake;

  // Written by the close without the lock, read by the presentation thread
  // between passes.
  std::atomic<bool> running{false};
  // True from a successful open to the close; drawing does nothing without it.
  bool is_open = false;

  // The open's first step: picture cleared to colour 0, marks and flags
  // clear, drawing state at its defaults. Does not touch the lock or the
  // wake's descriptor.
  void reset();

  // Sets all 16 entries and raises palette_changed.
  void set_palette(const palette& entries);

  void mark_rows(int first, int last);
  void mark_all_rows();

  // The block of rows from the first marked row to the last marked row, with
  // all their marks cleared; nothing when no row is marked.
  std::optional<row_range> take_marked_rows();
  bool has_marked_rows() const;

  // Reads and clears the key-arrived flag. Caller holds `lock`.
  bool take_key_arrived();
};

// The drawing side's nested lock.
void lock_for_drawing(plot_screen& screen);
void unlock_for_drawing(plot_screen& screen);

class drawing_lock {
 public:
  explicit drawing_lock(plot_screen& screen) : screen_(screen) { lock_for_drawing(screen_); }
  ~drawing_lock() { unlock_for_drawing(screen_); }
  drawing_lock(const drawing_lock&) = delete;
  drawing_lock& operator=(const drawing_lock&) = delete;

 private:
  plot_screen& screen_;
};

}  // namespace sigdots
