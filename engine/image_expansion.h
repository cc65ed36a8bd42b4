// Expansion of the stored octant into the full N x N cell picture.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace vexilant {

class WorkerPool;

// Writes every pixel of the bottom-up picture (rows of image_stride(N) bytes) from its cell:
// the rows from the centre up cell by cell, the rows below as copies of their mirror rows.
// Large pictures are split into bands of rows on pool (engine/worker_pool.h); without one (null)
// the calling thread does all.
void expand_octant(uint8_t* image, const uint8_t* cells, int32_t grid_size, WorkerPool* pool = nullptr);

// The same pixels as N x N bytes with no padding, top row first (row 0 at the top, as
// Grid::cell_at counts rows): what an array or a canvas of the whole grid holds.
void expand_octant_top_down(uint8_t* out, const uint8_t* cells, int32_t grid_size,
                            WorkerPool* pool = nullptr);

// Fewest pixels a band of a threaded expansion gets.
constexpr int64_t EXPAND_MIN_BAND_PIXELS = 65536;

// Part of expand_octant: at least the memory rows h + r and h - r for r_first <= r <= r_last
// (h = grid_size / 2), in whole tiles of 16 values of r, each pixel as expand_octant writes it.
void expand_octant_rows(uint8_t* image, const uint8_t* cells, int32_t grid_size, int32_t r_first,
                        int32_t r_last, WorkerPool* pool = nullptr);

}  // namespace vexilant
