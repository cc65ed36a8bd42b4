// The program's one message loop, which also computes the generations, and the run controls.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Longest pause slice; the queue is looked at between slices.
constexpr int32_t PAUSE_SLICE_MS = 100;

// Serves messages and, while steps_left is not 0, one generation each time the queue is found
// empty, with the armed pause served first in slices. Returns the quit message's exit code.
int32_t run_message_loop();

// Computes the next generation and makes it current; unless updates_off, draws it (next tile) and
// arms the pause while more generations are pending than there are tiles. Counts it, and puts
// the count in the title when the pending generations are done.
void advance_generation();

// Left click outside the rule bar, Enter: an endless run titled "Stepping"; during a run or a
// count it also flips drawing on or off.
void start_run();

// Right click, Space and its twins: exactly one more generation (one per tile in tiled
// fullscreen), drawn; a run stops after it.
void step_or_stop();
