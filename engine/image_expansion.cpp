// Expansion of the octant into the full cell picture, by tiles of 16 rows: bottom-up rows padded
// to image_stride, or N x N bytes top row first.
//
// Memory row h + r (0 <= r <= h) shows at columns h + c and h - c the cell (min(c, r), max(c, r)):
// for c <= r the cells 0 .. r of octant row r in order (a copy, and a reversed copy to the left of
// the centre), for c > r the cells (r, c), which is byte r of octant row c, so that a column of the
// octant becomes a picture row. Cell by cell in storage order those columns turn into stores one
// stride apart across all h + 1 rows, which keep missing the cache in a large picture. Here rows
// are taken 16 at a time: for 16 octant rows c .. c + 15 the tile's 16 bytes of each are loaded,
// transposed in registers and stored as 16 bytes in each of the tile's rows (twice: forwards right
// of the centre, mirrored left of it). Each finished tile is copied to its mirror rows below the
// centre while still cached.
//
// The bytes written are the plain algorithm's: every pixel of the rows h .. 2h, never their
// padding, then each row h - k as a copy of the whole stride of row h + k, padding included.
// SPDX-License-Identifier: MIT
#include "image_expansion.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "cell_picture.h"
#include "octant_store.h"
#include "worker_pool.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexilant {

namespace {

constexpr int32_t TILE_ROWS = 16;

// Pixels (h + r, h +- c) for r in r_first .. r_last, c in c_first .. c_last with c > r.
void columns_scalar(uint8_t* centre, ptrdiff_t stride, const uint8_t* cells, int32_t r_first, int32_t r_last,
                    int32_t c_first, int32_t c_last) {
    for (int32_t c = c_first; c <= c_last; ++c) {
        const uint8_t* octant_row = cells + cell_index(0, c);
        const int32_t r_end = std::min(r_last, c - 1);
        uint8_t* right = centre + r_first * stride + c;
        uint8_t* left = centre + r_first * stride - c;
        for (int32_t r = r_first; r <= r_end; ++r) {
            *right = octant_row[r];
            *left = octant_row[r];
            right += stride;
            left += stride;
        }
    }
}

#if defined(__SSE2__)

// One pass of the 16 x 16 byte transpose: row i and row i + 8 interleaved into rows 2i, 2i + 1.
// Writing an element's place as the bits (row, byte), each pass rotates those 8 bits left by one;
// four passes exchange row and byte. With `mirrored`, the row bit that moves into the byte index
// is inverted, so that after four passes the bytes come out in reverse order.
inline void transpose_pass(__m128i* rows, bool mirrored) {
    __m128i out[16];
    for (int i = 0; i < 8; ++i) {
        const __m128i a = mirrored ? rows[i + 8] : rows[i];
        const __m128i b = mirrored ? rows[i] : rows[i + 8];
        out[2 * i] = _mm_unpacklo_epi8(a, b);
        out[2 * i + 1] = _mm_unpackhi_epi8(a, b);
    }
    for (int i = 0; i < 16; ++i) rows[i] = out[i];
}

// Pixels (h + r0 + j, h +- (c0 + i)) for i, j in 0 .. 15, from bytes r0 .. r0 + 15 of the octant
// rows c0 .. c0 + 15 (all cells, since c0 > r0 + 15).
inline void columns_block(uint8_t* centre, ptrdiff_t stride, const uint8_t* cells, int32_t r0, int32_t c0) {
    __m128i loaded[16];
    const uint8_t* source = cells + cell_index(r0, c0);
    for (int32_t i = 0; i < 16; ++i) {
        loaded[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        source += c0 + i + 4;  // octant row c + 1 starts c + 4 bytes after row c
    }
    __m128i rows[16];
    std::memcpy(rows, loaded, sizeof rows);
    for (int pass = 0; pass < 4; ++pass) transpose_pass(rows, false);
    for (int pass = 0; pass < 4; ++pass) transpose_pass(loaded, true);
    uint8_t* right = centre + r0 * stride + c0;
    uint8_t* left = centre + r0 * stride - c0 - 15;
    for (int32_t j = 0; j < 16; ++j) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(right + j * stride), rows[j]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(left + j * stride), loaded[j]);
    }
}

// The 16 bytes of v in reverse order.
inline __m128i reversed(__m128i v) {
    v = _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B), 0x4E);
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

#endif

// Row h + r, columns h - r .. h + r: octant row r forwards from the centre and backwards from it.
void row_part(uint8_t* centre, ptrdiff_t stride, const uint8_t* cells, int32_t r) {
    const uint8_t* octant_row = cells + cell_index(0, r);
    uint8_t* right = centre + r * stride;
    std::memcpy(right, octant_row, static_cast<size_t>(r) + 1);
    int32_t c = 1;
#if defined(__SSE2__)
    // Columns h - c - 15 .. h - c hold cells c + 15 .. c.
    for (; c + 15 <= r; c += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(octant_row + c));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(right - c - 15), reversed(v));
    }
#endif
    for (; c <= r; ++c) right[-c] = octant_row[c];
}

// Memory rows h + r0 .. h + r_last.
void expand_tile(uint8_t* centre, ptrdiff_t stride, const uint8_t* cells, int32_t h, int32_t r0,
                 int32_t r_last) {
    for (int32_t r = r0; r <= r_last; ++r) row_part(centre, stride, cells, r);
    int32_t c = r0 + 1;
#if defined(__SSE2__)
    if (r_last == r0 + TILE_ROWS - 1 && h >= r0 + 2 * TILE_ROWS) {
        // The triangle next to the diagonal, then whole blocks; the last block is moved back to
        // end on column h and writes a few pixels again with the same values.
        columns_scalar(centre, stride, cells, r0, r_last, c, r0 + TILE_ROWS - 1);
        for (c = r0 + TILE_ROWS; c + 15 <= h; c += 16) columns_block(centre, stride, cells, r0, c);
        if (c <= h) columns_block(centre, stride, cells, r0, h - 15);
        return;
    }
#endif
    columns_scalar(centre, stride, cells, r0, r_last, c, h);
}

// Memory rows h + r and h - r for r in the tiles tile_first .. tile_end - 1 (tile t holds
// r = 16 t .. 16 t + 15), none past h.
void expand_tiles(uint8_t* image, const uint8_t* cells, int32_t h, ptrdiff_t stride, int32_t tile_first,
                  int32_t tile_end) {
    uint8_t* centre = image + h * stride + h;  // memory row h, column h
    for (int32_t tile = tile_first; tile < tile_end; ++tile) {
        const int32_t r0 = tile * TILE_ROWS;
        const int32_t r_last = std::min(h, r0 + TILE_ROWS - 1);
        expand_tile(centre, stride, cells, h, r0, r_last);
        // Rows below the centre mirror the finished rows above it, padding bytes included.
        for (int32_t k = std::max(r0, 1); k <= r_last; ++k) {
            std::memcpy(image + (h - k) * stride, image + (h + k) * stride, static_cast<size_t>(stride));
        }
    }
}

struct ExpandJob {
    uint8_t* image;
    const uint8_t* cells;
    int32_t h;
    ptrdiff_t stride;
    int32_t tile_first;
    int32_t tiles;
};

void expand_band(void* context, int32_t band, int32_t band_count, int32_t) {
    const ExpandJob& job = *static_cast<const ExpandJob*>(context);
    expand_tiles(job.image, job.cells, job.h, job.stride,
                 job.tile_first + band_start(job.tiles, band, band_count),
                 job.tile_first + band_start(job.tiles, band + 1, band_count));
}

// Memory rows h + r and h - r for r_first <= r <= r_last of a picture whose rows are stride bytes.
void expand_rows(uint8_t* image, const uint8_t* cells, int32_t grid_size, ptrdiff_t stride, int32_t r_first,
                 int32_t r_last, WorkerPool* pool) {
    const int32_t h = grid_size / 2;
    r_first = std::max(r_first, 0);
    r_last = std::min(r_last, h);
    if (r_first > r_last) return;
    const int32_t tile_first = r_first / TILE_ROWS;
    const int32_t tiles = r_last / TILE_ROWS + 1 - tile_first;
    // Tiles are disjoint sets of rows: bands of whole tiles, each worth handing out.
    const int64_t pixels = static_cast<int64_t>(tiles) * TILE_ROWS * 2 * grid_size;
    const int32_t bands = bands_worth(pool, pixels, EXPAND_MIN_BAND_PIXELS, tiles);
    ExpandJob job = {image, cells, h, stride, tile_first, tiles};
    run_bands(pool, bands, expand_band, &job);
}

}  // namespace

void expand_octant_rows(uint8_t* image, const uint8_t* cells, int32_t grid_size, int32_t r_first,
                        int32_t r_last, WorkerPool* pool) {
    expand_rows(image, cells, grid_size, image_stride(grid_size), r_first, r_last, pool);
}

void expand_octant(uint8_t* image, const uint8_t* cells, int32_t grid_size, WorkerPool* pool) {
    expand_octant_rows(image, cells, grid_size, 0, grid_size / 2, pool);
}

void expand_octant_top_down(uint8_t* out, const uint8_t* cells, int32_t grid_size, WorkerPool* pool) {
    // Row h - k is written as a copy of row h + k, so the rows read the same from either end:
    // the bottom-up expansion at a stride of N is the picture top row first.
    expand_rows(out, cells, grid_size, grid_size, 0, grid_size / 2, pool);
}

}  // namespace vexilant
