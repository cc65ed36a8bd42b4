// The viewer's generation step and buffer exchange, over the grid of app.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "core/app_state.h"

// step_octant with app.mirror_mode on the viewer's worker pool: the run loop's generation step.
void step_generation(OctantBuffer next, OctantBuffer cur, int32_t grid_size, const uint8_t* rule_table);

// Exchanges app.cur_cells and app.next_cells by pointer; no byte moves.
void exchange_cell_buffers();

// Every cell of app's current generation gets the low bit of rand(); the first call of a run seeds
// srand(time(NULL)), so the fills depend only on the second of the first fill and their order.
void randomize_cells(OctantBuffer cells, int32_t grid_size);
