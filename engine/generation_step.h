// One generation of the automaton on the stored octant.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "cell_types.h"

namespace vexilant {

class WorkerPool;

// Writes into every ghost byte of cur that the sums read the value of its grid position.
void refresh_ghosts(OctantBuffer cur, int32_t grid_size, bool mirror);

// next(x, y) = rule_table[sum of the 3x3 block of (x, y)] for every stored cell, the surroundings
// of the grid dead or, with mirror, the mirrored inner ring. Only the cell bytes of next are
// written; cur's cells are unchanged, its ghosts rewritten. No allocation. Large grids are split
// into bands of rows on pool; without one (null) the calling thread does all.
void step_octant(OctantBuffer next, OctantBuffer cur, int32_t grid_size, const uint8_t* rule_table,
                 bool mirror, WorkerPool* pool = nullptr);

}  // namespace vexilant
