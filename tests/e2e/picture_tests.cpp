// The picture that a run leaves in the window, pixel for pixel, for sample
// files whose dots are known: the typical four-sample run, the empty file,
// dots on grid pixels and at the screen's edges, the rounding of columns,
// and one dot in every column; and the memory it shares with the server.

#include <X11/keysym.h>

#include <ostream>
#include <vector>

#include "delayed_x_link.hpp"
#include "e2e_test.hpp"
#include "x_input.hpp"
#include "x_window.hpp"

namespace sigdots::e2e {
namespace {

struct picture_case {
  const char* name;  // the fixture folder
  std::vector<pixel_position> dots;
};

// Names the case in test listings rather than dumping its bytes.
void PrintTo(const picture_case& test_case, std::ostream* out) { *out << test_case.name; }

// fixtures/full_width: sample i (0 to 639) has the value i mod 200 - 100, so
// dot i stands in column i.
std::vector<pixel_position> full_width_dots() {
  std::vector<pixel_position> dots;
  for (int i = 0; i < plot_width; ++i) dots.push_back({i, 240 - (i % 200 - 100)});
  return dots;
}

const picture_case picture_cases[] = {
    {typical_case, {typical_dots.begin(), typical_dots.end()}},
    // No group at all: one dot, sample 0 with the value 0.
    {"empty", {{0, 240}}},
    // 20 samples, 32 columns apart: on grid pixels, and with the values 300,
    // -240, 240.5 and -239.5 off the screen, 240.4 in row 0, -239.4 in row
    // 479, -0.5 in row 241 and 239.5 in row 1 (halves go away from zero);
    // samples 10 to 18 are named by no group and lie on row 240.
    {"edges",
     {{0, 240},
      {32, 240},
      {128, 0},
      {160, 479},
      {256, 241},
      {288, 1},
      {320, 240},
      {352, 240},
      {384, 240},
      {416, 240},
      {448, 240},
      {480, 240},
      {512, 240},
      {544, 240},
      {576, 240},
      {608, 240}}},
    // Three samples in blanks, commas and one number per line with CR LF line
    // ends: columns 213.33 and 426.67 round to 213 and 427.
    {"thirds", {{0, 230}, {213, 220}, {427, 270}}},
    {"full_width", full_width_dots()},
};

class e2e_pictures : public e2e_test, public ::testing::WithParamInterface<picture_case> {};

TEST_P(e2e_pictures, window_shows_the_grid_and_the_dots_then_a_key_ends_the_run) {
  const auto run = start(GetParam().name);
  Window window = None;
  ASSERT_TRUE(wait_for_window(run->process(), window));
  EXPECT_TRUE(wait_for_picture(window, expected_plot(GetParam().dots)));

  ASSERT_TRUE(give_focus(session(), window, focus_limit));
  const KeySym escape[] = {XK_Escape};
  ASSERT_TRUE(press_keys(session(), escape));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

INSTANTIATE_TEST_SUITE_P(fixtures, e2e_pictures, ::testing::ValuesIn(picture_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The picture goes through memory shared with the server: a descriptor of
// memory that has no name, and for a server that cannot take one (MIT-SHM
// before 1.2) a System V segment, removed as soon as the server has it.
// Either way no segment outlives the run, which every run checks.
using e2e_shared_memory = e2e_test;

TEST_F(e2e_shared_memory, is_handed_to_the_server_with_no_system_v_segment) {
  std::unique_ptr<sigdots_run> run;
  Window window = None;
  ASSERT_TRUE(start_waiting_plot(run, window));
  EXPECT_EQ(shared_memory_segments_of(run->process().pid()), 0);
  const KeySym escape[] = {XK_Escape};
  ASSERT_TRUE(press_keys(session(), escape));
  EXPECT_TRUE(ends_with(run->process(), 0, ""));
}

TEST_F(e2e_shared_memory, without_descriptors_goes_through_a_segment_that_is_gone_with_the_run) {
  sigdots_run run(typical_case, session().display_name(),
                  test_support::preloading(DESCRIPTOR_REFUSAL_LIBRARY));
  Window window = None;
  ASSERT_TRUE(wait_for_window(run.process(), window));
  EXPECT_TRUE(wait_for_picture(window, expected_plot(typical_dots)));
  EXPECT_EQ(shared_memory_segments_of(run.process().pid()), 1) << "no segment in use";

  ASSERT_TRUE(give_focus(session(), window, focus_limit));
  const KeySym escape[] = {XK_Escape};
  ASSERT_TRUE(press_keys(session(), escape));
  EXPECT_TRUE(ends_with(run.process(), 0, ""));
}

// ssh -X forwards a display as a port of this machine's network, whose
// server may offer MIT-SHM and still be on another machine: the picture goes
// over the connection. This link's server is on this machine and could
// take a segment; none is made.
TEST_F(e2e_shared_memory, is_not_offered_over_a_network_link) {
  const delayed_x_link link(session().display_name(), 0ms);
  ASSERT_TRUE(link.ready());
  sigdots_run run(typical_case, link.display_name());
  Window window = None;
  ASSERT_TRUE(wait_for_window(run.process(), window));
  EXPECT_TRUE(wait_for_picture(window, expected_plot(typical_dots)));
  EXPECT_EQ(shared_memory_segments_of(run.process().pid()), 0);

  ASSERT_TRUE(give_focus(session(), window, focus_limit));
  const KeySym escape[] = {XK_Escape};
  ASSERT_TRUE(press_keys(session(), escape));
  EXPECT_TRUE(ends_with(run.process(), 0, ""));
}

}  // namespace
}  // namespace sigdots::e2e
