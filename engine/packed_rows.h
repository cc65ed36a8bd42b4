// The rows of the whole N x N grid, read from the packed store.
//
// Row h + d and row h - d (d >= 0) of the grid are the same: their column h + e and h - e hold the
// cell (min(d, e), max(d, e)). For e <= d that is octant row d itself; for e > d it is bit d of the
// octant rows e, a column of the octant. The reader turns 64 octant columns into rows at a time by
// 64 x 64 bit transposes and keeps that block, so a picture read row by row, in either direction,
// passes over the octant about twice.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "packed_store.h"

namespace vexilant {

class Grid;
class WorkerPool;

// Words of a row of n cells as bits.
constexpr int32_t packed_width_words(int32_t n) { return (n + 63) / 64; }

class PackedRowReader {
  public:
    // Reads cells (a packed store of grid_size, alive while the reader is used). Allocates 64 half
    // rows; ok() is false when memory is short.
    PackedRowReader(const PackedWord* cells, int32_t grid_size);
    // The current generation of a grid (not empty), which must not change while it is read.
    explicit PackedRowReader(const Grid& grid);
    bool ok() const { return block_ != nullptr; }

    // Bits e = 0 .. h of the half row at distance d from the centre: bit e is the cell in column
    // h + e (and h - e) of rows h + d and h - d. h / 64 + 1 words, bits past h 0. Valid until the
    // next call.
    const PackedWord* half_row(int32_t d);

    // Row `row` (0 at the top, as Grid::cell_at counts) as N bits, bit c of the row in bit c % 64 of
    // out[c / 64]; the bits past N in the last word are 0. packed_width_words(N) words.
    void row_bits(int32_t row, PackedWord* out);
    // The same row as N bytes, each 0 or 1; also when ok() is false (cell by cell then).
    void row_bytes(int32_t row, uint8_t* out);

  private:
    const PackedWord* cells_;
    int32_t h_;
    int32_t half_words_;
    int32_t block_first_ = -1;  // first distance of the half rows held, -1 for none
    std::unique_ptr<PackedWord[]> block_;
    void read_block(int32_t first);
};

// Fewest pixels a band of a threaded expansion gets.
constexpr int64_t PACKED_EXPAND_MIN_BAND_PIXELS = 1 << 18;

// Every pixel of the N x N picture of the cells, 0 or 1, in rows `stride` bytes apart; the rows
// below the centre are copies of those above it, the bytes past N in a row included (those of
// the rows from the centre down are not written). The rows read the same top-down and bottom-up.
// Large pictures are split into bands of rows on pool (null: this thread alone).
void expand_packed(uint8_t* image, ptrdiff_t stride, const PackedWord* cells, int32_t grid_size,
                   WorkerPool* pool = nullptr);

// One 64 x 64 bit transpose in place: bit j of a[i] and bit i of a[j] exchange.
void transpose_bits64(PackedWord* a);

}  // namespace vexilant
