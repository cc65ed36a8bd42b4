// Edits of a generation, made on the stored octant so that the picture stays symmetric.
// SPDX-License-Identifier: MIT
#include "cell_edits.h"

#include "octant_store.h"

namespace vexilant {

void invert_cells(OctantBuffer cells, int32_t grid_size) {
    const int32_t h = grid_size / 2;
    for (int32_t y = 0; y <= h; ++y) {
        uint8_t* row = cells + cell_index(0, y);
        for (int32_t x = 0; x <= y; ++x) row[x] ^= 1;
    }
}

void invert_center_cell(OctantBuffer cells) { cells[cell_index(0, 0)] = cells[cell_index(0, 0)] ? 0 : 1; }

void dual_cells(OctantBuffer dst, const uint8_t* src, int32_t grid_size) {
    const int32_t h = grid_size / 2;
    // (h - y, h - x) is again a stored position: 0 <= h - y <= h - x <= h.
    for (int32_t y = 0; y <= h; ++y) {
        uint8_t* row = dst + cell_index(0, y);
        for (int32_t x = 0; x <= y; ++x) row[x] = src[cell_index(h - y, h - x)];
    }
}

}  // namespace vexilant
