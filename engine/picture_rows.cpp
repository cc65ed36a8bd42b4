// Rows of the whole picture from the packed store, in tiles of up to 16 rows.
//
// Row R shows the half row at distance d = |R - h| from the centre row (h = N / 2), which
// PackedRowReader turns out of the octant 64 distances at a time. A tile never spans two such
// blocks, so a band of consecutive tiles on one thread reads each block once
// per side; tiles of 16 rows still give a band of a few hundred rows enough work for every thread.
// SPDX-License-Identifier: MIT
#include "picture_rows.h"

#include <algorithm>
#include <vector>

#include "grid_access.h"
#include "packed_rows.h"
#include "worker_pool.h"

namespace vexilant {

namespace {

constexpr int32_t TILE_ROWS = 16;
// Fewest pixels worth a band of their own on the pool.
constexpr int64_t MIN_BAND_PIXELS = 65536;

struct RowsJob {
    const PackedWord* cells;
    int32_t n;
    int32_t first_row;
    std::vector<int32_t> tile_starts;  // first row of each tile, then one past the last row
    uint8_t* out;
};

// Where the tiles of rows first .. end - 1 begin: wherever the distance enters another block of
// 64 (block 0 reaches from 63 rows above the centre row to 63 below it), and every TILE_ROWS rows
// between.
std::vector<int32_t> tile_starts(int32_t first, int32_t end, int32_t h) {
    std::vector<int32_t> starts;
    for (int32_t row = first; row < end;) {
        starts.push_back(row);
        const int32_t block = (row > h ? row - h : h - row) / 64;
        const int32_t block_end = row > h || block == 0 ? h + 64 * (block + 1) : h - 64 * block + 1;
        row = std::min({row + TILE_ROWS, block_end, end});
    }
    starts.push_back(end);
    return starts;
}

void rows_band(void* context, int32_t band, int32_t band_count, int32_t) {
    const RowsJob& job = *static_cast<const RowsJob*>(context);
    const int32_t tiles = static_cast<int32_t>(job.tile_starts.size()) - 1;
    const int32_t first_tile = band_start(tiles, band, band_count);
    const int32_t end_tile = band_start(tiles, band + 1, band_count);
    if (first_tile == end_tile) return;
    PackedRowReader reader(job.cells, job.n);
    const int32_t end = job.tile_starts[static_cast<size_t>(end_tile)];
    for (int32_t row = job.tile_starts[static_cast<size_t>(first_tile)]; row < end; ++row)
        reader.row_bytes(row, job.out + static_cast<ptrdiff_t>(row - job.first_row) * job.n);
}

}  // namespace

void picture_rows(const Grid& grid, int32_t first_row, int32_t row_count, uint8_t* out, WorkerPool* pool) {
    if (grid.empty() || row_count <= 0) return;
    const int32_t n = grid.size();
    RowsJob job = {GridAccess::cur(grid), n, first_row, tile_starts(first_row, first_row + row_count, n / 2),
                   out};
    const int32_t tiles = static_cast<int32_t>(job.tile_starts.size()) - 1;
    const int64_t pixels = static_cast<int64_t>(row_count) * n;
    run_bands(pool, bands_worth(pool, pixels, MIN_BAND_PIXELS, tiles), rows_band, &job);
}

}  // namespace vexilant
