#pragma once

namespace sigdots {

using end_step = void (*)();

// Registers a step for the end sequence. Steps run last registered first.
void register_end_step(end_step step);

// Runs every registered step once, newest first. A step that ends the
// process early or a second call never runs a step twice.
void run_end_steps();

}  // namespace sigdots
