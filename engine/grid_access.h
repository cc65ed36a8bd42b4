// The engine's own way into a grid's buffers, for the code that works on the octant store itself:
// the cycle search, pattern placement, the RLE writer and the tests of the step. Not installed: a
// program outside the engine has only Grid's member functions, which keep the grid's invariants;
// code here must keep them too (both buffers packed stores of the grid's size).
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "cell_types.h"
#include "grid.h"
#include "packed_store.h"

namespace vexilant {

struct GridAccess {
    // The current generation's buffer, and the one the next step writes (scratch between steps).
    static PackedBuffer& cur(Grid& grid) { return grid.cur_words; }
    static const PackedWord* cur(const Grid& grid) { return grid.cur_words; }
    static PackedBuffer& next(Grid& grid) { return grid.next_words; }
    // The rule table, 16 entries: 0 .. 9 each 0 or 1, 10 .. 15 always 0.
    static uint8_t* rule_table(Grid& grid) { return grid.rule_table; }
};

}  // namespace vexilant
