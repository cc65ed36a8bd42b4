// The engine's own way into a grid's buffers, for the code that works on the octant store itself:
// the cycle search, pattern placement, the RLE writer and the tests of the step. Not installed: a
// program outside the engine has only Grid's member functions, which keep the grid's invariants;
// code here must keep them too (both buffers of the grid's size, every cell 0 or 1, the ring
// beyond the edge 0 while mirror mode is off).
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "cell_types.h"
#include "grid.h"

namespace vexilant {

struct GridAccess {
    // The current generation's buffer, and the one the next step writes (scratch between steps).
    static OctantBuffer& cur(Grid& grid) { return grid.cur_cells; }
    static const uint8_t* cur(const Grid& grid) { return grid.cur_cells; }
    static OctantBuffer& next(Grid& grid) { return grid.next_cells; }
    // The rule table, 16 entries: 0 .. 9 each 0 or 1, 10 .. 15 always 0.
    static uint8_t* rule_table(Grid& grid) { return grid.rule_table; }
};

}  // namespace vexilant
