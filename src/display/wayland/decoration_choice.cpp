#include "display/wayland/decoration_choice.hpp"

namespace sigdots {

// Without an answer libdecor takes the title bar for its own, as the
// protocol has it for a toplevel that the compositor has not configured.
bool title_bar_plugin_wanted(std::optional<decoration_mode> answer) {
  return answer != decoration_mode::server_side;
}

}  // namespace sigdots
