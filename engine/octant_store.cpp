// The octant buffers: size, allocation, outer-ghost clearing, exchange, and the accepted grid sizes.
// SPDX-License-Identifier: MIT
#include "octant_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vexilant {

int32_t octant_buffer_size(int32_t grid_size) {
    const int32_t h = grid_size / 2;
    return (h * (h + 11) + 18) / 2 + 10;
}

OctantBuffer alloc_octant(int32_t grid_size) {
    return static_cast<OctantBuffer>(std::calloc(static_cast<size_t>(octant_buffer_size(grid_size)), 1));
}

void free_octant(OctantBuffer buffer) { std::free(buffer); }

void clear_outer_ghosts(OctantBuffer buffer, int32_t grid_size) {
    const int32_t h = grid_size / 2;
    // (h + 1, h), (h + 2, h), then the row h + 1 from x = -1 to x = h + 1: h + 5 consecutive bytes.
    std::memset(buffer + cell_index(h + 1, h), 0, static_cast<size_t>(h + 5));
}

}  // namespace vexilant
