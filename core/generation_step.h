// One generation of the automaton on the stored octant.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "core/app_state.h"

// Writes into every ghost byte of cur that the sums read the value of its grid position.
void refresh_ghosts(OctantBuffer cur, int32_t grid_size, bool mirror);

// next(x, y) = rule_table[sum of the 3x3 block of (x, y)] for every stored cell. Only the cell bytes
// of next are written; cur's cells are unchanged, its ghosts rewritten. No allocation.
void step_octant(OctantBuffer next, OctantBuffer cur, int32_t grid_size, const uint8_t* rule_table,
                 bool mirror);

// step_octant with app.mirror_mode: the run loop's generation step.
void step_generation(OctantBuffer next, OctantBuffer cur, int32_t grid_size, const uint8_t* rule_table);

// step_octant entirely on the calling thread, whatever the program's own threads do: for callers
// that step many grids at once on threads of their own (the renderer's rule atlas).
void step_octant_on_this_thread(OctantBuffer next, OctantBuffer cur, int32_t grid_size,
                                const uint8_t* rule_table, bool mirror);
