#include "test_platform.hpp"

#include <random>
#include <string>
#include <system_error>

namespace sigdots::test_support {

// create_directory tells whether this call made the directory, so a name
// that another process took meanwhile is simply tried again.
std::filesystem::path make_fresh_directory(const std::filesystem::path& parent,
                                           std::string_view stem) {
  constexpr int attempts = 100;
  std::random_device seed;
  std::mt19937_64 names(seed());
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const std::filesystem::path candidate = parent / (std::string(stem) + std::to_string(names()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) return candidate;
  }
  return {};
}

}  // namespace sigdots::test_support
