/*
 * Checks the state that drawing threads and the presentation thread share in a plot_screen: reset
 * values, palette, row marks, nested locking, the key flag and wake-ups. Each test works on its
 * own screen, made on the heap and reset, so no state passes between tests. Changes go in through
 * the screen's own calls or straight into its fields, and the tests then read back what the other
 * side would take. The take calls are made twice, because taking also has to clear.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "display/screen.hpp"
#include "screen_lock_probe.hpp"

namespace sigdots {
namespace {

std::unique_ptr<plot_screen> fresh_screen() {
  auto screen = std::make_unique<plot_screen>();
  screen->reset();
  return screen;
}

TEST(screen_state, reset_clears_picture_marks_and_flags_and_restores_drawing_defaults) {
  // Every field checked below is first given a value that differs from its default, so that a
  // reset which skipped one would show.
  auto screen = std::make_unique<plot_screen>();
  for (screen_row& row : screen->pixels) row.fill(7);
  screen->row_marks.fill(true);
  screen->palette_changed = true;
  screen->foreground = 3;
  // Set by hand, without taking the mutex. A count left above zero would make the next
  // drawing_lock look nested, and it would then draw without the mutex.
  screen->drawing_lock_depth = 2;
  screen->key_arrived = true;
  screen->active = true;
  screen->full_screen = true;

  screen->reset();

  for (const screen_row& row : screen->pixels) {
    ASSERT_TRUE(std::all_of(row.begin(), row.end(), [](colour_index c) { return c == 0; }));
  }
  EXPECT_TRUE(std::none_of(screen->row_marks.begin(), screen->row_marks.end(),
                           [](bool marked) { return marked; }));
  EXPECT_FALSE(screen->palette_changed);
  EXPECT_EQ(screen->foreground, 15);
  EXPECT_EQ(screen->drawing_lock_depth, 0);
  EXPECT_FALSE(screen->key_arrived);
  EXPECT_FALSE(screen->active);
  EXPECT_FALSE(screen->full_screen);
  EXPECT_TRUE(lock_is_free(*screen));
}

TEST(screen_state, set_palette_stores_the_entries_and_raises_the_flag) {
  auto screen = fresh_screen();
  screen->set_palette(default_palette);
  EXPECT_TRUE(screen->palette_changed);
  EXPECT_EQ(screen->colours, default_palette);
}

TEST(screen_state, take_marked_rows_gives_the_block_from_first_to_last_mark_and_clears_it) {
  struct marks_case {
    const char* name;
    std::vector<row_range> marked;
    std::optional<row_range> expected;
  };
  // Ranges include both ends. The result is a single span: in "scattered" the marks given out of
  // order come back as 5 to 100, with unmarked rows such as 50 inside it.
  const marks_case cases[] = {
      {"none", {}, std::nullopt},
      {"one row", {{5, 5}}, row_range{5, 5}},
      {"block", {{60, 420}}, row_range{60, 420}},
      {"scattered", {{5, 7}, {100, 100}, {30, 31}}, row_range{5, 100}},
      {"edges", {{0, 0}, {479, 479}}, row_range{0, 479}},
  };
  for (const marks_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = fresh_screen();
    for (const row_range& range : c.marked) screen->mark_rows(range.first, range.last);
    EXPECT_EQ(screen->take_marked_rows(), c.expected);
    EXPECT_TRUE(std::none_of(screen->row_marks.begin(), screen->row_marks.end(),
                             [](bool marked) { return marked; }));
    // Shows that taking cleared the marks, so the same rows are not handed out twice.
    EXPECT_EQ(screen->take_marked_rows(), std::nullopt);
  }
}

TEST(screen_state, mark_all_rows_marks_the_whole_screen) {
  auto screen = fresh_screen();
  screen->mark_all_rows();
  EXPECT_EQ(screen->take_marked_rows(), (row_range{0, 479}));
}

TEST(screen_state, only_the_outermost_drawing_lock_holds_the_mutex) {
  auto screen = fresh_screen();
  {
    drawing_lock outer(*screen);
    EXPECT_FALSE(lock_is_free(*screen));
    {
      drawing_lock inner(*screen);
      EXPECT_EQ(screen->drawing_lock_depth, 2);
      EXPECT_FALSE(lock_is_free(*screen));
    }
    // The inner lock has only lowered the count. Had it released the mutex as well, another thread
    // could get in while the outer one is still drawing.
    EXPECT_EQ(screen->drawing_lock_depth, 1);
    EXPECT_FALSE(lock_is_free(*screen));
  }
  EXPECT_EQ(screen->drawing_lock_depth, 0);
  EXPECT_TRUE(lock_is_free(*screen));
}

TEST(screen_state, take_key_arrived_reads_and_clears_the_flag) {
  auto screen = fresh_screen();
  EXPECT_FALSE(screen->take_key_arrived());
  screen->key_arrived = true;
  // One arrival is reported once: the first call returns it and lowers the flag, and the next
  // finds nothing.
  EXPECT_TRUE(screen->take_key_arrived());
  EXPECT_FALSE(screen->key_arrived);
  EXPECT_FALSE(screen->take_key_arrived());
}

// The wake-ups written to the descriptor since the last look, taken.
std::uint64_t take_wakes_written(const plot_screen& screen) {
  std::uint64_t count = 0;
  // A failed or short read counts as no wake-up. The descriptor must not block when nothing is
  // pending, or the checks that expect 0 would hang.
  if (read(screen.wake.descriptor(), &count, sizeof count) != sizeof count) return 0;
  return count;
}

TEST(screen_state, a_change_wakes_an_idle_presentation_thread_once_and_a_busy_one_never) {
  struct change_case {
    const char* name;
    void (*change)(plot_screen&);
  };
  const change_case cases[] = {
      {"mark_rows", [](plot_screen& screen) { screen.mark_rows(60, 420); }},
      {"mark_all_rows", [](plot_screen& screen) { screen.mark_all_rows(); }},
      {"set_palette", [](plot_screen& screen) { screen.set_palette(default_palette); }},
  };
  for (const change_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = fresh_screen();
    ASSERT_TRUE(screen->wake.open());
    // The thread has not been declared idle yet, so the change is recorded without a wake-up.
    c.change(*screen);
    EXPECT_EQ(take_wakes_written(*screen), 0u) << "busy";
    screen->wake.set_idle(true);
    // Two changes in a row, of which only the first may write: it ends the idle state, and the
    // second finds the thread already called.
    c.change(*screen);
    c.change(*screen);
    EXPECT_EQ(take_wakes_written(*screen), 1u) << "idle";
    // Reading the wake-up does not make the thread idle again; that takes another set_idle(true).
    c.change(*screen);
    EXPECT_EQ(take_wakes_written(*screen), 0u) << "woken";
    screen->wake.close();
  }
}

}  // namespace
}  // namespace sigdots
