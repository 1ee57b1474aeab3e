// The window's name as well-formed UTF-8, whatever the bytes of the
// program's file name: UTF-8 as it is, each stray byte replaced.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "display/well_formed_utf8.hpp"

namespace sigdots {
namespace {

struct text_case {
  std::string name;
  std::string bytes;
  std::string utf8;
};

// Names the case in test listings rather than dumping its bytes.
void PrintTo(const text_case& c, std::ostream* out) { *out << c.name; }

class well_formed_utf8_test : public testing::TestWithParam<text_case> {};

TEST_P(well_formed_utf8_test, keeps_utf8_and_replaces_each_stray_part) {
  EXPECT_EQ(well_formed_utf8(GetParam().bytes), GetParam().utf8);
}

const std::string replacement = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    texts, well_formed_utf8_test,
    testing::Values(text_case{"ascii", "sigdots", "sigdots"}, text_case{"empty", "", ""},
                    text_case{"two_to_four_bytes", "\xC3\xB6\xE2\x82\xAC\xF0\x9F\x93\x88",
                              "\xC3\xB6\xE2\x82\xAC\xF0\x9F\x93\x88"},
                    // A Latin-1 file name, not UTF-8: each stray byte is replaced.
                    text_case{"latin1_bytes", "sigd\xF6ts", "sigd" + replacement + "ts"},
                    text_case{"lone_continuation",
                              "a\x80"
                              "b",
                              "a" + replacement + "b"},
                    text_case{"cut_short_at_the_end", "a\xE2\x82", "a" + replacement},
                    text_case{"cut_short_before_ascii", "\xE2\x82x", replacement + "x"},
                    text_case{"overlong_slash", "\xC0\xAF", replacement + replacement},
                    text_case{"overlong_three_bytes", "\xE0\x80\xAF",
                              replacement + replacement + replacement},
                    text_case{"surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
                    text_case{"beyond_unicode", "\xF4\x90\x80\x80",
                              replacement + replacement + replacement + replacement},
                    text_case{"invalid_lead", "\xFF\xFE", replacement + replacement}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace sigdots
