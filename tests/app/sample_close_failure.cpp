// Preloaded into sigdots by the process tests: closing the sample file fails
// with EIO, as on a file system that reports a lost write-back at the close.
// Like Linux's own close, it has released the descriptor all the same.

#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string_view>

namespace {

bool is_the_sample_file(int descriptor) {
  std::array<char, 64> link{};
  std::snprintf(link.data(), link.size(), "/proc/self/fd/%d", descriptor);
  std::array<char, 4096> target{};
  const ssize_t length = readlink(link.data(), target.data(), target.size());
  return length > 0 && std::string_view(target.data(), static_cast<std::size_t>(length))
                           .ends_with("/sigdots.txt");
}

}  // namespace

extern "C" int close(int descriptor) {
  using close_function = int (*)(int);
  const auto platform_close = reinterpret_cast<close_function>(dlsym(RTLD_NEXT, "close"));
  const bool sample_file = is_the_sample_file(descriptor);
  const int result = platform_close(descriptor);
  if (!sample_file || result != 0) return result;
  errno = EIO;
  return -1;
}
