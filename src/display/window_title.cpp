#include "display/window_title.hpp"

#include <filesystem>
#include <system_error>

namespace sigdots {

std::string window_title(std::string_view executable_path) {
  std::string_view name = executable_path.substr(executable_path.find_last_of('/') + 1);
  return std::string(name.substr(0, name.find_last_of('.')));
}

std::string own_window_title() {
  // The link names the executable actually running, whatever name or
  // directory the program was started by.
  std::error_code failure;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", failure);
  return window_title(executable.native());
}

}  // namespace sigdots
