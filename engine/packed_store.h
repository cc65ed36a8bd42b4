// The packed cell store: the octant of the symmetric N x N grid at one bit per cell.
//
// Positions (x, y) with 0 <= x <= y <= h, h = N / 2, as in the byte store (octant_store.h). Row y
// (0 <= y <= h + 1) is packed_row_words(y) 64-bit words starting at packed_row_offset(y): bit x of
// the row (bit x % 64 of word x / 64) is the cell (x, y), bits y + 1 and y + 2 its right ghosts,
// which the step rewrites before it reads them, and the bits past them are unused. Row h + 1 is
// the trailing row the step fills with the grid's surroundings, and the word before row 0 (row -1,
// the centre row's other neighbour) the image of row 1. Readers of the cells mask every
// row to its bits 0 .. y, so ghosts and unused bits never show.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "cell_types.h"

namespace vexilant {

using PackedWord = uint64_t;
using PackedBuffer = PackedWord*;  // points at row 0's first word

// Words before row 0 (row -1 in the last of them) and after the trailing row that nothing else
// stores: a vector path may load a word or a vector beyond a row's ends.
constexpr int32_t PACKED_SLACK_WORDS = 16;

// Words of row y: enough for its cells and two ghosts; 1 for row -1. (Unsigned arithmetic spares
// the step the sign corrections of a division.)
constexpr int32_t packed_row_words(int32_t y) {
    return static_cast<int32_t>((static_cast<uint32_t>(y) + 66) >> 6);
}

// First word of row y: the words of rows 0 .. y - 1, each 1 + (k + 2) / 64 of them; -1 for row -1.
constexpr int64_t packed_row_offset(int32_t y) {
    const uint64_t n = static_cast<uint64_t>(y) + 2, a = n >> 6, b = n & 63;
    return static_cast<int64_t>(n - 2 + 32 * a * (a - 1) + a * b);
}

// Words of the rows 0 .. h + 1 of a grid of this size, without the slack.
int64_t packed_row_span(int32_t grid_size);

// The same span in bytes: what a copy or a clear of a grid's state takes.
size_t packed_span_bytes(int32_t grid_size);

// Bytes a packed buffer of this size takes, slack included.
int64_t packed_buffer_bytes(int32_t grid_size);

// A zero-filled buffer owned by the caller (free_packed); null when memory is short.
PackedBuffer alloc_packed(int32_t grid_size);
void free_packed(PackedBuffer buffer);

// Bits 0 .. y of row y's word `word`: the mask of its cells.
constexpr PackedWord packed_cell_mask(int32_t y, int32_t word) {
    const int32_t last = y - 64 * word;  // highest cell bit in this word
    return last >= 63 ? ~PackedWord{0} : (PackedWord{2} << last) - 1;
}

inline uint8_t packed_cell(const PackedWord* cells, int32_t x, int32_t y) {
    return static_cast<uint8_t>((cells[packed_row_offset(y) + x / 64] >> (x % 64)) & 1);
}

inline void set_packed_cell(PackedBuffer cells, int32_t x, int32_t y, bool live) {
    PackedWord& word = cells[packed_row_offset(y) + x / 64];
    const PackedWord bit = PackedWord{1} << (x % 64);
    word = live ? word | bit : word & ~bit;
}

// Writes every cell word of rows 0 .. h from cell(x, y) (0 or 1), called in storage order: row by
// row, x rising. Ghost bits in those words become 0.
template <class CellOf>
void fill_packed_cells(PackedBuffer cells, int32_t grid_size, CellOf&& cell) {
    const int32_t h = grid_size / 2;
    for (int32_t y = 0; y <= h; ++y) {
        PackedWord* row = cells + packed_row_offset(y);
        for (int32_t word = 0; 64 * word <= y; ++word) {
            PackedWord bits = 0;
            const int32_t count = y - 64 * word >= 63 ? 64 : y - 64 * word + 1;
            for (int32_t b = 0; b < count; ++b)
                bits |= static_cast<PackedWord>(cell(64 * word + b, y) & 1) << b;
            row[word] = bits;
        }
    }
}

// Whether two packed stores of one grid size hold the same cells (ghosts are not compared).
bool same_packed_cells(const PackedWord* a, const PackedWord* b, int32_t grid_size);

// Between the stores: the packed cells of a byte octant, and the byte octant's cells (its ghosts
// untouched) of packed ones.
void pack_octant(PackedBuffer packed, const uint8_t* bytes, int32_t grid_size);
void unpack_octant(OctantBuffer bytes, const PackedWord* packed, int32_t grid_size);

}  // namespace vexilant
