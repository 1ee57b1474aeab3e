/*
 * Runs a program in a folder as a forked child, its standard error discarded.
 */
#include "program_start.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace sigdots::bench {

pid_t start_in_folder(const char* program, const char* folder) {
  const pid_t child = fork();
  if (child == 0) {
    const int nowhere = open("/dev/null", O_WRONLY);
    if (nowhere >= 0) dup2(nowhere, STDERR_FILENO);
    if (chdir(folder) == 0) execl(program, program, static_cast<char*>(nullptr));
    // A failed chdir or exec shows only in this exit code; the caller still gets a pid.
    _exit(127);
  }
  return child;
}

}  // namespace sigdots::bench
