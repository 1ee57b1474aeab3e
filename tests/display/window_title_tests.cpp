#include <gtest/gtest.h>

#include <string>

#include "display/executable_path.hpp"
#include "display/window_title.hpp"

namespace sigdots {
namespace {

struct title_case {
  std::string path;
  std::string title;
};

class window_title_test : public testing::TestWithParam<title_case> {};

TEST_P(window_title_test, drops_directory_and_extension) {
  EXPECT_EQ(window_title(GetParam().path), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    paths, window_title_test,
    testing::Values(title_case{"/usr/bin/sigdots", "sigdots"}, title_case{"sigdots.exe", "sigdots"},
                    title_case{"/opt/sigdots.exe", "sigdots"},
                    // Only the part from the last full stop goes.
                    title_case{"a.b.c", "a.b"},
                    // A full stop in a directory name is not the file's.
                    title_case{"/x.y/prog", "prog"}, title_case{"sigdots", "sigdots"},
                    title_case{"/build/sigdots.", "sigdots"}, title_case{"", ""},
                    // A Latin-1 file name: its stray byte becomes U+FFFD, so
                    // that every window system is given UTF-8.
                    title_case{"/home/user/sigd\xF6ts", "sigd\xEF\xBF\xBDts"}));

// On Windows a backslash ends a directory's name too; elsewhere it is a
// character of the name like any other.
TEST(window_title, takes_a_backslash_as_the_platform_does) {
  const bool backslash_separates = executable_path_separators().find('\\') != std::string::npos;
  EXPECT_EQ(window_title("C:\\Program Files\\sigdots\\sigdots.exe"),
            backslash_separates ? "sigdots" : "C:\\Program Files\\sigdots\\sigdots");
  EXPECT_EQ(window_title("C:/games\\sigdots.exe"),
            backslash_separates ? "sigdots" : "games\\sigdots");
}

// The running test executable has no full stop in its name.
TEST(own_window_title, is_the_running_executables_file_name) {
  EXPECT_EQ(own_window_title(), "window_title_tests");
}

}  // namespace
}  // namespace sigdots
