// Preloaded into sigdots by the process tests: an abort signal arrives just
// as the process exits, once the end sequence has written its report.

#include <dlfcn.h>
#include <signal.h>

extern "C" [[noreturn]] void _Exit(int status) {
  raise(SIGABRT);
  using exit_function = void (*)(int);
  reinterpret_cast<exit_function>(dlsym(RTLD_NEXT, "_Exit"))(status);
  __builtin_unreachable();
}
