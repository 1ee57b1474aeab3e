// How the first-picture timers start the program they time.
#pragma once

#include <sys/types.h>

namespace sigdots::bench {

// Starts program, without arguments, in folder, its standard error going
// nowhere: the report of the end that the timer brings about is no
// failure. Gives the child's process id, or -1 when there is none.
pid_t start_in_folder(const char* program, const char* folder);

}  // namespace sigdots::bench
