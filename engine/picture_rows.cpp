// Rows of the whole picture from the octant store, in tiles of up to 16 rows.
//
// Row R shows the cells at distance d = |R - h| from the centre row (h = N / 2): column h + c and
// column h - c hold the cell (min(c, d), max(c, d)). For c <= d that is octant row d, which is
// copied; for c > d it is byte d of octant row c, a column of the octant. Gathered row by row,
// such a column touches a new cache line at every cell, so rows of consecutive d are taken 16 at a
// time: the bytes d .. d + 15 of an octant row lie side by side and serve the whole tile. The right
// half of each row is gathered; the left half is its mirror image.
// SPDX-License-Identifier: MIT
#include "picture_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "grid_access.h"
#include "octant_store.h"
#include "worker_pool.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexilant {

namespace {

constexpr int32_t TILE_ROWS = 16;
// Fewest pixels worth a band of their own on the pool.
constexpr int64_t MIN_BAND_PIXELS = 65536;

// Columns h - k for k = 1 .. h as the mirror image of columns h + k; centre points at column h.
void mirror_left_half(uint8_t* centre, int32_t h) {
    int32_t k = 1;
#if defined(__SSE2__)
    // Columns h + k .. h + k + 15 land, reversed, on h - k - 15 .. h - k.
    for (; k + 15 <= h; k += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + k));
        v = _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B), 0x4E);
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(centre - k - 15), v);
    }
#endif
    for (; k <= h; ++k) centre[-k] = centre[k];
}

// Rows of distances d0 .. d0 + count - 1 (count <= TILE_ROWS): the one of distance d0 + j starts
// at first + j * step.
void tile_rows(const uint8_t* cells, int32_t h, int32_t d0, int32_t count, uint8_t* first, ptrdiff_t step) {
    uint8_t* centres[TILE_ROWS];
    for (int32_t j = 0; j < count; ++j) {
        centres[j] = first + j * step + h;
        const int32_t d = d0 + j;
        std::memcpy(centres[j], cells + cell_index(0, d), static_cast<size_t>(d) + 1);
    }
    for (int32_t c = d0 + 1; c <= h; ++c) {
        const uint8_t* column = cells + cell_index(d0, c);  // bytes d0, d0 + 1, ... of octant row c
        const int32_t rows = std::min(count, c - d0);       // the rows whose distance is below c
        for (int32_t j = 0; j < rows; ++j) centres[j][c] = column[j];
    }
    for (int32_t j = 0; j < count; ++j) mirror_left_half(centres[j], h);
}

// The band's rows above the centre row (distances falling as rows go down), then the rest
// (distances rising), each side cut into tiles of TILE_ROWS rows.
struct RowsJob {
    const uint8_t* cells;
    int32_t n;
    int32_t first_row;
    int32_t above;        // rows of the band above the centre row
    int32_t below;        // rows of the band from the centre row down
    int32_t above_tiles;  // tiles of the rows above
    int32_t tiles;
    uint8_t* out;
};

void run_tile(const RowsJob& job, int32_t tile) {
    const int32_t h = job.n / 2;
    const ptrdiff_t stride = job.n;
    if (tile < job.above_tiles) {
        const int32_t start = job.first_row + tile * TILE_ROWS;
        const int32_t end = std::min(start + TILE_ROWS, job.first_row + job.above);  // one past the last
        // The tile's last row is nearest the centre: the least distance.
        uint8_t* nearest = job.out + (end - 1 - job.first_row) * stride;
        tile_rows(job.cells, h, h - (end - 1), end - start, nearest, -stride);
    } else {
        const int32_t start = job.first_row + job.above + (tile - job.above_tiles) * TILE_ROWS;
        const int32_t end = std::min(start + TILE_ROWS, job.first_row + job.above + job.below);
        tile_rows(job.cells, h, start - h, end - start, job.out + (start - job.first_row) * stride, stride);
    }
}

void rows_band(void* context, int32_t band, int32_t band_count, int32_t) {
    const RowsJob& job = *static_cast<const RowsJob*>(context);
    const int32_t end = band_start(job.tiles, band + 1, band_count);
    for (int32_t tile = band_start(job.tiles, band, band_count); tile < end; ++tile) run_tile(job, tile);
}

}  // namespace

void picture_rows(const Grid& grid, int32_t first_row, int32_t row_count, uint8_t* out, WorkerPool* pool) {
    if (grid.empty() || row_count <= 0) return;
    const int32_t n = grid.size();
    const int32_t h = n / 2;
    RowsJob job = {};
    job.cells = GridAccess::cur(grid);
    job.n = n;
    job.first_row = first_row;
    job.above = std::clamp(h - first_row, 0, row_count);
    job.below = row_count - job.above;
    job.above_tiles = (job.above + TILE_ROWS - 1) / TILE_ROWS;
    job.tiles = job.above_tiles + (job.below + TILE_ROWS - 1) / TILE_ROWS;
    job.out = out;
    const int64_t pixels = static_cast<int64_t>(row_count) * n;
    run_bands(pool, bands_worth(pool, pixels, MIN_BAND_PIXELS, job.tiles), rows_band, &job);
}

}  // namespace vexilant
