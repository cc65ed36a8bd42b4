// One generation of the automaton on the stored octant.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "cell_types.h"

namespace vexilant {

class WorkerPool;

// Most bands a step is split into with the ghosts at the bands' edges refreshed inside the bands;
// larger splits (hundreds of threads) refresh them before the bands start.
constexpr int32_t MAX_STEP_BANDS = 256;

// Where the bands of a threaded step start, for one grid size and band count. A step works it out
// every generation unless the caller keeps one for it (a Grid does): each band start costs a
// square root. One step at a time may use a layout; its fields are the step's own.
struct StepLayout {
    int32_t h = -1;  // N / 2 of the split held, -1 for none
    int32_t band_count = 0;
    // Every band holds at least three rows: then no two bands refresh the same ghost byte, and a
    // band reads only the ghosts of its own rows and of the two rows on either side of its edges.
    bool edges_in_bands = false;
    int32_t first_row[MAX_STEP_BANDS + 1] = {};
};

// Writes into every ghost byte of cur that the sums read the value of its grid position.
void refresh_ghosts(OctantBuffer cur, int32_t grid_size, bool mirror);

// next(x, y) = rule_table[sum of the 3x3 block of (x, y)] for every stored cell, the surroundings
// of the grid dead or, with mirror, the mirrored inner ring. Only the cell bytes of next are
// written; cur's cells are unchanged, its ghosts rewritten. No allocation. Large grids are split
// into bands of rows on pool; without one (null) the calling thread does all. layout, when given,
// keeps the split from one generation to the next.
void step_octant(OctantBuffer next, OctantBuffer cur, int32_t grid_size, const uint8_t* rule_table,
                 bool mirror, WorkerPool* pool = nullptr, StepLayout* layout = nullptr);

}  // namespace vexilant
