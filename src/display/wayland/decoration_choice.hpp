#pragma once

// Whether libdecor's plugin, which draws the title bar where the compositor
// leaves that to the program, is worth its cost (cairo, pango and
// fontconfig, 39 shared objects): only where the compositor has answered
// that it draws the title bar itself is it left out.

#include <optional>

namespace sigdots {

// zxdg_toplevel_decoration_v1's modes.
enum class decoration_mode { client_side, server_side };

// `answer` is the compositor's to a toplevel that asked for neither mode;
// nothing where it offers no xdg-decoration, or where libdecor is told not
// to use it (LIBDECOR_FORCE_CSD), or where it did not answer.
bool title_bar_plugin_wanted(std::optional<decoration_mode> answer);

}  // namespace sigdots
