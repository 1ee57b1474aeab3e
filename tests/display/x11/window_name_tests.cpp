// The window's name from its title, which is well-formed UTF-8: the same
// UTF-8 for the EWMH's names, and Latin-1 for STRING where every character
// of the name has a place in it.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "display/x11/window_name.hpp"

namespace sigdots {
namespace {

struct name_case {
  std::string name;
  std::string utf8;
  std::optional<std::string> latin1;
};

// Names the case in test listings rather than dumping its bytes.
void PrintTo(const name_case& c, std::ostream* out) { *out << c.name; }

class x11_window_name_test : public testing::TestWithParam<name_case> {};

TEST_P(x11_window_name_test, is_the_title_and_latin1_where_it_can_be) {
  const name_case& c = GetParam();
  const x11_window_name name = x11_window_name_of(c.utf8);
  EXPECT_EQ(name.utf8, c.utf8);
  EXPECT_EQ(name.latin1, c.latin1);
}

INSTANTIATE_TEST_SUITE_P(
    names, x11_window_name_test,
    testing::Values(name_case{"ascii", "sigdots", "sigdots"}, name_case{"empty", "", ""},
                    name_case{"latin1_letter", "sigd\xC3\xB6ts", "sigd\xF6ts"},
                    name_case{"latin1_edges", "\xC2\xA0 \xC3\xBF~", "\xA0 \xFF~"},
                    name_case{"tab_and_newline", "a\tb\nc", "a\tb\nc"},
                    // Outside Latin-1: the euro sign, a Cyrillic letter, an emoji.
                    name_case{"euro_sign", "sigd\xE2\x82\xACts", std::nullopt},
                    name_case{"cyrillic", "\xD1\x84", std::nullopt},
                    name_case{"four_bytes", "\xF0\x9F\x93\x88", std::nullopt},
                    // Control characters that STRING does not hold, C0, DEL and C1.
                    name_case{"escape",
                              "a\x1B"
                              "b",
                              std::nullopt},
                    name_case{"delete", "a\x7F", std::nullopt},
                    name_case{"c1_control", "a\xC2\x85", std::nullopt},
                    // The title's stand-in for a stray byte of the file name.
                    name_case{"replacement_character", "sigd\xEF\xBF\xBDts", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// Latin-1 is read only from well-formed text; anything else has none.
TEST(x11_latin1_of, is_nothing_for_text_that_is_not_well_formed) {
  for (const std::string bytes : {"\xC3", "\xC3x", "\xC1\xBF", "\xF6"}) {
    EXPECT_EQ(latin1_of(bytes), std::nullopt) << testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace sigdots
