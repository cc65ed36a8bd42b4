// Direct edits of a generation; each works on the octant, so the picture stays symmetric.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "cell_types.h"

namespace vexilant {

void invert_cells(OctantBuffer cells, int32_t grid_size);  // every cell flips
void invert_center_cell(OctantBuffer cells);               // byte 4 flips, nothing else changes

// dst(x, y) = src(h - y, h - x): each quadrant reflected about its anti-diagonal. Cells of dst only.
void dual_cells(OctantBuffer dst, const uint8_t* src, int32_t grid_size);

}  // namespace vexilant
