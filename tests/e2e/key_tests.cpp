// Which input ends the wait: every key press that types a character or is a
// function, arrow or editing key ends the program normally; modifier, lock
// and system keys alone and mouse clicks leave it waiting. One program run
// per case.

#include <X11/keysym.h>

#include <optional>
#include <ostream>
#include <vector>

#include "e2e_test.hpp"
#include "x_input.hpp"

namespace sigdots::e2e {
namespace {

struct key_case {
  const char* name;
  std::vector<KeySym> chord;  // pressed in order, released in reverse
  // A window manager with this habit keeps the chord from the window.
  std::optional<window_manager_habit> taken_by = std::nullopt;
};

// Names the case in test listings rather than dumping its bytes.
void PrintTo(const key_case& test_case, std::ostream* out) { *out << test_case.name; }

const key_case counting_keys[] = {
    {"escape", {XK_Escape}},
    {"letter", {XK_a}},
    {"enter", {XK_Return}},
    {"f1", {XK_F1}},
    {"left_arrow", {XK_Left}},
    {"up_arrow", {XK_Up}},
    {"space", {XK_space}},
    {"digit", {XK_7}},
    {"tab", {XK_Tab}},
    {"backspace", {XK_BackSpace}},
    {"f12", {XK_F12}},
    {"home", {XK_Home}},
    {"delete", {XK_Delete}},
    {"page_down", {XK_Page_Down}},
    {"keypad_plus", {XK_KP_Add}},
    // The keypad with Num Lock off, as the server starts.
    {"keypad_home", {XK_KP_Home}},
    {"keypad_5", {XK_KP_Begin}},
    {"ctrl_letter", {XK_Control_L, XK_c}},
    {"shift_letter", {XK_Shift_L, XK_x}},
    {"shift_f5", {XK_Shift_L, XK_F5}},
    {"ctrl_right_arrow", {XK_Control_L, XK_Right}},
};

const key_case keys_that_do_not_count[] = {
    {"shift", {XK_Shift_L}},
    {"right_shift", {XK_Shift_R}},
    {"ctrl", {XK_Control_L}},
    {"right_ctrl", {XK_Control_R}},
    {"caps_lock", {XK_Caps_Lock}},
    {"alt", {XK_Alt_L}},
    {"num_lock", {XK_Num_Lock}},
    {"scroll_lock", {XK_Scroll_Lock}},
    {"pause", {XK_Pause}},
    {"windows_key", {XK_Super_L}, window_manager_habit::takes_super_key},
    {"menu_key", {XK_Menu}},
    {"shift_and_ctrl", {XK_Shift_L, XK_Control_L}},
};

std::string case_name(const ::testing::TestParamInfo<key_case>& info) { return info.param.name; }

class e2e_counting_key : public e2e_test, public ::testing::WithParamInterface<key_case> {};

TEST_P(e2e_counting_key, ends_the_program_with_exit_code_0) {
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  ASSERT_TRUE(press_keys(session(), GetParam().chord)) << "a key is not on the keyboard";
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

INSTANTIATE_TEST_SUITE_P(keys, e2e_counting_key, ::testing::ValuesIn(counting_keys), case_name);

class e2e_key_that_does_not_count : public e2e_test,
                                    public ::testing::WithParamInterface<key_case> {};

TEST_P(e2e_key_that_does_not_count, leaves_the_program_waiting_for_a_key) {
  if (GetParam().taken_by) {
    if (const char* reason = session().manager()->leaves_out(*GetParam().taken_by)) {
      GTEST_SKIP() << reason;
    }
  }
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  ASSERT_TRUE(press_keys(session(), GetParam().chord)) << "a key is not on the keyboard";
  ASSERT_TRUE(still_running_after(run->process(), still_waiting_time));

  const KeySym letter[] = {XK_z};
  ASSERT_TRUE(press_keys(session(), letter));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

INSTANTIATE_TEST_SUITE_P(keys, e2e_key_that_does_not_count,
                         ::testing::ValuesIn(keys_that_do_not_count), case_name);

// The keyboard mapping that changes during the wait (a layout switch, a
// test's own keys) is the one that the keys that follow are read with.
using e2e_keyboard_mapping = e2e_test;

TEST_F(e2e_keyboard_mapping, a_spare_key_code_mapped_to_escape_during_the_wait_ends_it) {
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  const KeyCode spare = spare_key_code(session());
  ASSERT_NE(spare, 0) << "the keyboard has no key code without a keysym";
  const remapped_key_code escape(session(), spare, XK_Escape);
  press_key_code(session(), spare);
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

// The notices of two changes come together; the answer asked after the
// second is the one that counts.
TEST_F(e2e_keyboard_mapping, a_key_code_mapped_twice_at_once_is_read_with_the_later_mapping) {
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  const KeyCode spare = spare_key_code(session());
  ASSERT_NE(spare, 0) << "the keyboard has no key code without a keysym";
  {
    const remapped_key_code escape(session(), spare, XK_Escape);
    const remapped_key_code shift(session(), spare, XK_Shift_L);
    press_key_code(session(), spare);
    ASSERT_TRUE(still_running_after(run->process(), still_waiting_time));
  }
  const remapped_key_code shift(session(), spare, XK_Shift_L);
  const remapped_key_code escape(session(), spare, XK_Escape);
  press_key_code(session(), spare);
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

TEST_F(e2e_keyboard_mapping, a_letter_mapped_to_shift_during_the_wait_no_longer_ends_it) {
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  const KeyCode letter = XKeysymToKeycode(session().display(), XK_a);
  ASSERT_NE(letter, 0);
  {
    const remapped_key_code shift(session(), letter, XK_Shift_L);
    press_key_code(session(), letter);
    ASSERT_TRUE(still_running_after(run->process(), still_waiting_time));
  }
  press_key_code(session(), letter);
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

using e2e_mouse = e2e_test;

TEST_F(e2e_mouse, a_click_into_the_window_leaves_the_program_waiting_for_a_key) {
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  click(session(), window);
  ASSERT_TRUE(still_running_after(run->process(), still_waiting_time));

  ASSERT_TRUE(give_focus(session(), window, focus_limit));
  const KeySym letter[] = {XK_z};
  ASSERT_TRUE(press_keys(session(), letter));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

}  // namespace
}  // namespace sigdots::e2e
