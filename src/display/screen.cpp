/*
 * Drawing and presentation meet in the row marks: marking rows or setting the palette wakes an
 * idle presenter, and taking the marks hands them over as one block and clears them.
 */
#include "display/screen.hpp"

#include <algorithm>
#include <utility>

namespace sigdots {

void plot_screen::reset() {
  for (screen_row& row : pixels) row.fill(background_colour);
  row_marks.fill(false);
  palette_changed = false;
  foreground = default_foreground_colour;
  drawing_lock_depth = 0;
  key_arrived = false;
  active = false;
  full_screen = false;
  wake.set_idle(false);
}

void plot_screen::set_palette(const palette& entries) {
  colours = entries;
  palette_changed = true;
  wake.wake_if_idle();
}

// Both rows are inclusive and must lie within 0 to 479, as nothing here clips them.
void plot_screen::mark_rows(int first, int last) {
  std::fill(row_marks.begin() + first, row_marks.begin() + last + 1, true);
  wake.wake_if_idle();
}

void plot_screen::mark_all_rows() {
  row_marks.fill(true);
  wake.wake_if_idle();
}

std::optional<row_range> plot_screen::take_marked_rows() {
  const auto first = std::find(row_marks.begin(), row_marks.end(), true);
  if (first == row_marks.end()) return std::nullopt;
  // base() points one past the element found, hence the - 1: marks on rows 3 and 7 give 3 to 7,
  // unmarked rows between included.
  const auto last = std::find(row_marks.rbegin(), row_marks.rend(), true).base() - 1;
  std::fill(first, last + 1, false);
  return row_range{static_cast<int>(first - row_marks.begin()),
                   static_cast<int>(last - row_marks.begin())};
}

bool plot_screen::has_marked_rows() const {
  return std::ranges::find(row_marks, true) != row_marks.end();
}

bool plot_screen::take_key_arrived() { return std::exchange(key_arrived, false); }

void lock_for_drawing(plot_screen& screen) {
  // The depth changes before the lock is held, so it relies on a single drawing thread.
  if (screen.drawing_lock_depth++ == 0) screen.lock.lock();
}

void unlock_for_drawing(plot_screen& screen) {
  if (--screen.drawing_lock_depth == 0) screen.lock.unlock();
}

}  // namespace sigdots
