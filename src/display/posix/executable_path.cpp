#include "display/executable_path.hpp"

#include <filesystem>
#include <system_error>

namespace sigdots {

std::string own_executable_path() {
  // The link names the executable actually running, whatever name or
  // directory the program was started by.
  std::error_code failure;
  return std::filesystem::read_symlink("/proc/self/exe", failure).native();
}

std::string_view executable_path_separators() { return "/"; }

}  // namespace sigdots
