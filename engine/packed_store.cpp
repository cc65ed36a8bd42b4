// The packed store's sizes, allocation and the conversion to and from the byte octant.
// SPDX-License-Identifier: MIT
#include "packed_store.h"

#include <cstdlib>
#include <cstring>

#include "octant_store.h"

namespace vexilant {

// Row h + 2 is never stored, but its offset equals the word total of rows 0 .. h + 1. For
// grid_size 128, h is 64 and the offset of row 66 is 70: 66 rows, of which rows 62 .. 65 take two
// words.
int64_t packed_row_span(int32_t grid_size) { return packed_row_offset(grid_size / 2 + 2); }

size_t packed_span_bytes(int32_t grid_size) {
    return static_cast<size_t>(packed_row_span(grid_size)) * sizeof(PackedWord);
}

int64_t packed_buffer_bytes(int32_t grid_size) {
    return (packed_row_span(grid_size) + 2 * PACKED_SLACK_WORDS) * static_cast<int64_t>(sizeof(PackedWord));
}

PackedBuffer alloc_packed(int32_t grid_size) {
    const size_t bytes = static_cast<size_t>(packed_buffer_bytes(grid_size));
    // Whole cache lines, so that no other allocation shares the buffer's first or last line with
    // the threads that write it.
    void* memory = std::aligned_alloc(64, (bytes + 63) & ~size_t{63});
    // Checked before the slack is added, so that a failed allocation reaches the caller as null
    // and not as a small offset pointer.
    if (memory == nullptr) return nullptr;
    std::memset(memory, 0, bytes);
    // The slack is 128 bytes, two whole cache lines, so row 0 keeps the 64-byte alignment.
    // free_packed must take the same offset off again.
    return static_cast<PackedBuffer>(memory) + PACKED_SLACK_WORDS;
}

void free_packed(PackedBuffer buffer) {
    if (buffer != nullptr) std::free(buffer - PACKED_SLACK_WORDS);
}

bool same_packed_cells(const PackedWord* a, const PackedWord* b, int32_t grid_size) {
    const int32_t h = grid_size / 2;
    for (int32_t y = 0; y <= h; ++y) {
        const int64_t offset = packed_row_offset(y);
        // Words before this one hold cells only and can be compared whole; this one may also hold
        // ghosts and needs the mask. For y = 64, word 0 is compared whole and word 1 in bit 0
        // alone.
        const int32_t last = y / 64;
        if (last > 0 &&
            std::memcmp(a + offset, b + offset, sizeof(PackedWord) * static_cast<size_t>(last)) != 0)
            return false;
        if (((a[offset + last] ^ b[offset + last]) & packed_cell_mask(y, last)) != 0) return false;
    }
    return true;
}

void pack_octant(PackedBuffer packed, const uint8_t* bytes, int32_t grid_size) {
    // A ghost word without cells, such as word 1 of row 63, keeps its old content.
    fill_packed_cells(packed, grid_size, [bytes](int32_t x, int32_t y) { return bytes[cell_index(x, y)]; });
}

void unpack_octant(OctantBuffer bytes, const PackedWord* packed, int32_t grid_size) {
    const int32_t h = grid_size / 2;
    for (int32_t y = 0; y <= h; ++y) {
        uint8_t* row = bytes + cell_index(0, y);
        const PackedWord* in = packed + packed_row_offset(y);
        for (int32_t x = 0; x <= y; ++x) row[x] = static_cast<uint8_t>((in[x / 64] >> (x % 64)) & 1);
    }
}

}  // namespace vexilant
