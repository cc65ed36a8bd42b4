// The octant buffers: size, allocation, outer-ghost clearing, exchange, and the accepted grid sizes.
// SPDX-License-Identifier: MIT
#include "core/octant_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The division by 2 is exact, since h and h + 11 differ in parity and their product is therefore
// even. For grid size 5, h = 2 and the result is (2 * 13 + 18) / 2 + 10 = 32 bytes.
int32_t octant_buffer_size(int32_t grid_size) {
    const int32_t h = grid_size / 2;
    return (h * (h + 11) + 18) / 2 + 10;
}

// calloc makes every cell and ghost start at 0; the result is null when memory is short, and the
// caller owns it until free_octant.
OctantBuffer alloc_octant(int32_t grid_size) {
    return static_cast<OctantBuffer>(std::calloc(static_cast<size_t>(octant_buffer_size(grid_size)), 1));
}

void free_octant(OctantBuffer buffer) { std::free(buffer); }

// Starts one past the last stored cell (h, h), so no cell changes.
void clear_outer_ghosts(OctantBuffer buffer, int32_t grid_size) {
    const int32_t h = grid_size / 2;
    // (h + 1, h), (h + 2, h), then the row h + 1 from x = -1 to x = h + 1: h + 5 consecutive bytes.
    std::memset(buffer + cell_index(h + 1, h), 0, static_cast<size_t>(h + 5));
}

// Pointers copied from app before the call afterwards name the opposite generation.
void exchange_cell_buffers() {
    OctantBuffer kept = app.cur_cells;
    app.cur_cells = app.next_cells;
    app.next_cells = kept;
}

// Null means accepted. A refusal's text lies in one static buffer, so the next refusal overwrites
// it and nobody frees it.
const char* refuse_grid_size(int32_t grid_size) {
    static char reason[160];
    if (grid_size < 1) {
        std::snprintf(reason, sizeof reason,
                      "The grid size %d is too small: the grid needs at least one cell (-s 1 to -s %d).",
                      static_cast<int>(grid_size), static_cast<int>(MAX_GRID_SIZE));
        return reason;
    }
    if (grid_size > MAX_GRID_SIZE) {
        std::snprintf(reason, sizeof reason,
                      "The grid size %d is too large: the largest grid is %d cells wide.",
                      static_cast<int>(grid_size), static_cast<int>(MAX_GRID_SIZE));
        return reason;
    }
    // Only an odd size equals 2h + 1: 7 gives h = 3, but so would 6.
    if (grid_size % 2 == 0) {
        std::snprintf(reason, sizeof reason, "The grid size %d is even: the grid needs a centre cell.",
                      static_cast<int>(grid_size));
        return reason;
    }
    return nullptr;
}
