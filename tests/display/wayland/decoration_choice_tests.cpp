#include <gtest/gtest.h>

#include "display/wayland/decoration_choice.hpp"

namespace sigdots {
namespace {

// The plugin is left out only where the compositor has said that it draws
// the title bar: a compositor that offers xdg-decoration and answers
// client_side (Wayfire by default, KWin without its decorations) leaves the
// title bar to the plugin.
TEST(wayland_decoration_choice,
     leaves_out_the_plugin_only_where_the_compositor_draws_the_title_bar) {
  EXPECT_FALSE(title_bar_plugin_wanted(decoration_mode::server_side));
  EXPECT_TRUE(title_bar_plugin_wanted(decoration_mode::client_side));
  EXPECT_TRUE(title_bar_plugin_wanted(std::nullopt)) << "no xdg-decoration, or no answer";
}

}  // namespace
}  // namespace sigdots
