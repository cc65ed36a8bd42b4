// A grid in the byte octant store (octant_store.h): the record the viewer is written in, with
// its size, rule table, boundary and both buffers as plain fields that the viewer's functions
// work on (step_octant, expand_octant, the cell edits of cell_edits.h).
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "cell_types.h"

namespace vexilant {

struct ByteGrid {
    ByteGrid() = default;
    ~ByteGrid();
    ByteGrid(const ByteGrid&) = delete;
    ByteGrid& operator=(const ByteGrid&) = delete;
    ByteGrid(ByteGrid&& other) noexcept;
    ByteGrid& operator=(ByteGrid&& other) noexcept;

    // Frees both buffers; their fields become null and the size 0.
    void release();
    // Exchanges cur_cells and next_cells by pointer; no byte moves.
    void exchange_buffers();
    // Mirror mode on or off; off clears the ring beyond the edge of both buffers, so the
    // surroundings are dead from the next generation on.
    void set_mirror(bool on);

    int32_t grid_size = 0;              // N, odd
    OctantBuffer cur_cells = nullptr;   // owned: the current generation
    OctantBuffer next_cells = nullptr;  // owned: where the next generation is written
    RuleTable rule_table = {};          // entries 0 .. 9, each 0 or 1
    bool mirror_mode = false;           // outside the grid counts as the mirrored inner ring
};

}  // namespace vexilant
