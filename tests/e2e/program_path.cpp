#include "program_path.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace sigdots::e2e {

std::filesystem::path program_in_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view directories = path != nullptr ? path : "/usr/bin:/bin";
  while (!directories.empty()) {
    const auto end = directories.find(':');
    const std::filesystem::path candidate =
        std::filesystem::path(directories.substr(0, end)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    directories = end == std::string_view::npos ? "" : directories.substr(end + 1);
  }
  return name;
}

}  // namespace sigdots::e2e
