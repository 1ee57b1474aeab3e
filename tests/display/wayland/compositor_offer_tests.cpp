// Whether libdecor would find a plugin to draw the title bar, told from the
// folder that LIBDECOR_PLUGIN_DIR names as libdecor reads it: a shared object
// there counts, nothing else does.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "display/wayland/compositor_offer.hpp"
#include "temporary_directory.hpp"

namespace sigdots {
namespace {

constexpr const char* plugin_folder_variable = "LIBDECOR_PLUGIN_DIR";

struct plugin_folder_case {
  const char* name;
  std::vector<const char*> files;
  bool found;
};

void PrintTo(const plugin_folder_case& test_case, std::ostream* out) { *out << test_case.name; }

const plugin_folder_case plugin_folder_cases[] = {
    {"empty", {}, false},
    {"a_plugin", {"libdecor-cairo.so"}, true},
    {"a_plugin_among_other_files", {"README", "libdecor-gtk.so", "notes.txt"}, true},
    // libdecor takes only names that end in .so.
    {"a_versioned_library_only", {"libdecor-cairo.so.1"}, false},
    {"other_files_only", {"README", "plugin.so.txt"}, false},
};

// Puts the variable back after each test, since the environment belongs to the whole process and
// the folder it named is a temporary one.
class plugin_folder : public ::testing::TestWithParam<plugin_folder_case> {
 protected:
  void SetUp() override {
    const char* set = std::getenv(plugin_folder_variable);
    // Copied into a string, because a later setenv may invalidate the pointer that getenv
    // returned.
    if (set != nullptr) saved_ = set;
  }
  void TearDown() override {
    // A variable that was set but empty is restored as empty; only one that was not set at all is
    // removed.
    if (saved_) {
      setenv(plugin_folder_variable, saved_->c_str(), 1);
    } else {
      unsetenv(plugin_folder_variable);
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST_P(plugin_folder, holds_a_plugin_only_where_libdecor_would_load_one) {
  const test_support::temporary_directory folder;
  // The temporary stream closes its file at the end of the statement, so the files are in place
  // before the search.
  for (const char* file : GetParam().files) std::ofstream(folder.path() / file) << "x";
  // title_bar_plugin_found takes no argument, so the folder reaches it through the environment.
  setenv(plugin_folder_variable, folder.path().c_str(), 1);
  EXPECT_EQ(title_bar_plugin_found(), GetParam().found);
}

// Uses the fixture only for restoring the variable; without a parameter, GetParam must not be
// called here.
TEST_F(plugin_folder, that_is_missing_holds_none) {
  const test_support::temporary_directory folder;
  // A name inside a new folder, so that nothing can exist there.
  setenv(plugin_folder_variable, (folder.path() / "missing").c_str(), 1);
  EXPECT_FALSE(title_bar_plugin_found());
}

INSTANTIATE_TEST_SUITE_P(folders, plugin_folder, ::testing::ValuesIn(plugin_folder_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sigdots
