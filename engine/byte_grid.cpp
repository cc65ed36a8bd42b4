// The byte grid's buffers.
// SPDX-License-Identifier: MIT
#include "byte_grid.h"

#include <cstring>
#include <utility>

#include "octant_store.h"

namespace vexilant {

// Manages the two buffers a grid owns. A move hands them over and leaves nulls in the source, so
// each buffer keeps one owner; exchanging the pointers turns the next generation into the current
// one.
ByteGrid::~ByteGrid() { release(); }

ByteGrid::ByteGrid(ByteGrid&& other) noexcept
    : grid_size(other.grid_size),
      cur_cells(std::exchange(other.cur_cells, nullptr)),
      next_cells(std::exchange(other.next_cells, nullptr)),
      mirror_mode(other.mirror_mode) {
    std::memcpy(rule_table, other.rule_table, sizeof rule_table);
}

ByteGrid& ByteGrid::operator=(ByteGrid&& other) noexcept {
    // Without this test a self-move would free the buffers and then take back the nulls.
    if (this != &other) {
        release();
        grid_size = other.grid_size;
        cur_cells = std::exchange(other.cur_cells, nullptr);
        next_cells = std::exchange(other.next_cells, nullptr);
        std::memcpy(rule_table, other.rule_table, sizeof rule_table);
        mirror_mode = other.mirror_mode;
    }
    return *this;
}

void ByteGrid::release() {
    free_octant(cur_cells);
    free_octant(next_cells);
    cur_cells = nullptr;
    next_cells = nullptr;
    grid_size = 0;
}

void ByteGrid::exchange_buffers() { std::swap(cur_cells, next_cells); }

void ByteGrid::set_mirror(bool on) {
    mirror_mode = on;
    if (!on) {
        // Both buffers are cleared, since an exchange can make either one current and bring its
        // old ghost bytes back.
        if (cur_cells != nullptr) clear_outer_ghosts(cur_cells, grid_size);
        if (next_cells != nullptr) clear_outer_ghosts(next_cells, grid_size);
    }
}

}  // namespace vexilant
