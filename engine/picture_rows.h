// Rows of a grid's whole N x N picture, a band at a time: what a writer needs that streams the
// picture and never holds all of its N x N bytes.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "grid.h"

namespace vexilant {

class WorkerPool;

// Rows first_row .. first_row + row_count - 1 of the grid's current generation, top row first (row
// 0 at the top, as Grid::cell_at counts rows), into out: row_count * N bytes, N a row with no
// padding, each 0 (dead) or 1 (live). 0 <= first_row and first_row + row_count <= N; nothing is
// written for an empty grid or row_count <= 0. A band of many rows is split among pool's threads
// (null: this thread alone). The grid is only read: several threads may take rows of one grid at
// once.
void picture_rows(const Grid& grid, int32_t first_row, int32_t row_count, uint8_t* out,
                  WorkerPool* pool = nullptr);

}  // namespace vexilant
