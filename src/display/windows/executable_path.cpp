#include "display/executable_path.hpp"

#include <windows.h>

#include <string>
#include <vector>

namespace sigdots {
namespace {

// A path may be longer than MAX_PATH; GetModuleFileNameW then fills the
// buffer to its end, so it is tried again twice as long.
std::wstring own_executable_wide_path() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return {path.data(), length};
    path.resize(path.size() * 2);
  }
}

}  // namespace

std::string own_executable_path() {
  const std::wstring wide = own_executable_wide_path();
  if (wide.empty()) return {};
  const int wide_length = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  std::string path(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, path.data(), length, nullptr, nullptr);
  return path;
}

std::string_view executable_path_separators() { return "\\/"; }

}  // namespace sigdots
