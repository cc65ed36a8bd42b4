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

std::string refuse_grid_size(int32_t grid_size, const char* as_typed) {
    char why[120];
    if (grid_size < 1)
        std::snprintf(why, sizeof why, "too small: the grid needs at least one cell (-s 1 to -s %d).",
                      static_cast<int>(MAX_GRID_SIZE));
    else if (grid_size > MAX_GRID_SIZE)
        std::snprintf(why, sizeof why, "too large: the largest grid is %d cells wide.",
                      static_cast<int>(MAX_GRID_SIZE));
    else if (grid_size % 2 == 0)
        std::snprintf(why, sizeof why, "even: the grid needs a centre cell.");
    else
        return {};
    const std::string shown =
        as_typed != nullptr ? "\"" + std::string(as_typed) + "\"" : std::to_string(grid_size);
    return "The grid size " + shown + " is " + why;
}

}  // namespace vexilant
