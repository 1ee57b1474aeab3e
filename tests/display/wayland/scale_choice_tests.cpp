#include <gtest/gtest.h>

#include <vector>

#include "display/wayland/scale_choice.hpp"

namespace sigdots {
namespace {

constexpr surface_scale whole(int scale) { return {scale * scale_denominator, false}; }

struct scale_case {
  const char* name;
  std::uint32_t told_in_120ths;
  std::vector<output_scale_seen> outputs;
  surface_scale expected;
};

const scale_case scale_cases[] = {
    {"no_output_yet", 0, {}, whole(1)},
    // Before the window is on any output, the first picture takes the
    // largest scale of them all.
    {"on_none_takes_the_largest_of_all", 0, {{1, false}, {2, false}}, whole(2)},
    {"on_one_takes_its_own", 0, {{1, true}, {3, false}}, whole(1)},
    {"on_two_takes_the_larger", 0, {{2, true}, {1, true}, {3, false}}, whole(2)},
    // The fractional scale, where the compositor tells one, over every
    // output's whole one.
    {"told_fractional_scale", 180, {{2, true}}, {180, true}},
    {"told_whole_scale_through_the_viewport", 120, {{2, true}}, {120, true}},
};

class scale_choice : public ::testing::TestWithParam<scale_case> {};

TEST_P(scale_choice, is_what_the_compositor_told) {
  EXPECT_EQ(scale_of(GetParam().told_in_120ths, GetParam().outputs), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(cases, scale_choice, ::testing::ValuesIn(scale_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sigdots
