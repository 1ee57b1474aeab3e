#pragma once

// The descriptor calls of standard error's muting, which the platforms' C
// libraries spell and answer differently.

namespace sigdots::descriptors {

// A copy of `descriptor` for the reports: no child process inherits it, and
// it passes bytes unchanged; -1 on failure.
int copy_for_reports(int descriptor);

// The null device, open for writing; -1 on failure.
int open_null_device();

// Makes `target` lead where `source` leads; true on success.
bool replace(int target, int source);

void close(int descriptor);

}  // namespace sigdots::descriptors
