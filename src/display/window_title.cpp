/*
 * Cuts a path down to its bare name, then repairs the bytes that remain.
 */
#include "display/window_title.hpp"

#include "display/executable_path.hpp"
#include "display/well_formed_utf8.hpp"

namespace sigdots {

std::string window_title(std::string_view executable_path) {
  // Without a separator, npos + 1 wraps to 0 and keeps everything.
  std::string_view name =
      executable_path.substr(executable_path.find_last_of(executable_path_separators()) + 1);
  return well_formed_utf8(name.substr(0, name.find_last_of('.')));
}

std::string own_window_title() { return window_title(own_executable_path()); }

}  // namespace sigdots
