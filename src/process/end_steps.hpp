#pragma once

namespace sigdots {

using end_step = void (*)();

// Registers a step for the end sequence, in a list of fixed size (nothing is
// allocated). Steps run last registered first.
void register_end_step(end_step step);

// Runs every registered step once, newest first. A step that ends the
// process early (entering this function again) or a second call never runs a
// step twice.
void run_end_steps();

}  // namespace sigdots
