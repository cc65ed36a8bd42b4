// The octant cell store: one eighth of the symmetric N x N grid, one byte per cell, with ghost bytes.
//
// Positions (x, y) with 0 <= x <= y <= h, h = N / 2, stored row by row. Row y (from -1 to h + 1)
// holds the positions x = -1 .. y + 2: a left ghost, the y + 1 cells, two right ghosts. Rows -1 and
// h + 1 hold ghosts only. While mirror mode is off the outer ghost region and the rest of the
// trailing row are 0 in both buffers; that is what makes the grid's surroundings dead.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "cell_types.h"
#include "grid_limits.h"

namespace vexilant {

// Byte index of position (x, y), -1 <= y <= h + 1, -1 <= x <= y + 2; independent of the grid size.
constexpr int32_t cell_index(int32_t x, int32_t y) { return (y * y + 7 * y + 8) / 2 + x; }

// Bytes of an octant buffer: (h^2 + 11h + 38) / 2, including 7 bytes of slack that nothing touches.
int32_t octant_buffer_size(int32_t grid_size);

// A zero-filled buffer of octant_buffer_size bytes owned by the caller; null when memory is short.
OctantBuffer alloc_octant(int32_t grid_size);
void free_octant(OctantBuffer buffer);

// Zeroes the h + 5 bytes of the outer ghost region, from cell_index(h + 1, h); cells untouched.
void clear_outer_ghosts(OctantBuffer buffer, int32_t grid_size);

}  // namespace vexilant
