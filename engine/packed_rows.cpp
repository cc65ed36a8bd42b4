// Whole-grid rows from the packed octant, 64 octant columns turned into rows at a time.
// SPDX-License-Identifier: MIT
#include "packed_rows.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "grid.h"
#include "grid_access.h"
#include "worker_pool.h"

namespace vexilant {

namespace {

constexpr PackedWord low_bits(int32_t count) {
    return count >= 64 ? ~PackedWord{0} : (PackedWord{1} << count) - 1;
}

PackedWord reversed64(PackedWord v) {
    v = ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
    v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
    return __builtin_bswap64(v);
}

// Byte i of spread(b) is bit i of b.
struct ByteSpread {
    uint64_t forwards[256];
    uint64_t backwards[256];  // the same bytes in reverse order
    constexpr ByteSpread() : forwards(), backwards() {
        for (int b = 0; b < 256; ++b) {
            uint64_t f = 0, r = 0;
            for (int i = 0; i < 8; ++i) {
                f |= static_cast<uint64_t>((b >> i) & 1) << (8 * i);
                r |= static_cast<uint64_t>((b >> i) & 1) << (8 * (7 - i));
            }
            forwards[b] = f;
            backwards[b] = r;
        }
    }
};
constexpr ByteSpread spread{};

}  // namespace

void transpose_bits64(PackedWord* a) {
    PackedWord mask = 0x00000000FFFFFFFFull;
    for (int32_t j = 32; j != 0; j >>= 1, mask ^= mask << j) {
        for (int32_t k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const PackedWord t = ((a[k] >> j) ^ a[k | j]) & mask;
            a[k] ^= t << j;
            a[k | j] ^= t;
        }
    }
}

PackedRowReader::PackedRowReader(const PackedWord* cells, int32_t grid_size)
    : cells_(cells), h_(grid_size / 2), half_words_(grid_size / 2 / 64 + 1) {
    block_.reset(new (std::nothrow) PackedWord[static_cast<size_t>(64) * static_cast<size_t>(half_words_)]);
}

PackedRowReader::PackedRowReader(const Grid& grid) : PackedRowReader(GridAccess::cur(grid), grid.size()) {}

// Half rows first .. first + 63 (first a multiple of 64), those past h left out.
void PackedRowReader::read_block(int32_t first) {
    const int32_t k = first / 64;
    const int32_t count = h_ - first + 1 < 64 ? h_ - first + 1 : 64;
    PackedWord* block = block_.get();
    // Words before the diagonal: octant row d as it is stored (all its bits there are cells).
    for (int32_t i = 0; i < count; ++i) {
        const PackedWord* row = cells_ + packed_row_offset(first + i);
        std::memcpy(block + static_cast<size_t>(i) * half_words_, row,
                    sizeof(PackedWord) * static_cast<size_t>(k));
    }
    PackedWord gathered[64];
    for (int32_t j = k; j < half_words_; ++j) {
        // Word k of the octant rows 64 j .. 64 j + 63 (none past h), transposed: bit m of
        // gathered[i] is then bit first + i of octant row 64 j + m.
        for (int32_t m = 0; m < 64; ++m) {
            const int32_t e = 64 * j + m;
            gathered[m] = e <= h_ ? cells_[packed_row_offset(e) + k] : 0;
        }
        PackedWord own[64];
        if (j == k) std::memcpy(own, gathered, sizeof own);
        transpose_bits64(gathered);
        for (int32_t i = 0; i < count; ++i) {
            PackedWord word = gathered[i];
            // On the diagonal's word the cells e <= d are octant row d's own bits 0 .. i.
            if (j == k) word = (own[i] & low_bits(i + 1)) | (word & ~low_bits(i + 1));
            block[static_cast<size_t>(i) * half_words_ + j] = word;
        }
    }
    block_first_ = first;
}

const PackedWord* PackedRowReader::half_row(int32_t d) {
    const int32_t first = d & ~63;
    if (first != block_first_) read_block(first);
    return block_.get() + static_cast<size_t>(d - first) * half_words_;
}

void PackedRowReader::row_bits(int32_t row, PackedWord* out) {
    const int32_t d = row > h_ ? row - h_ : h_ - row;
    const PackedWord* half = half_row(d);
    const int32_t n = 2 * h_ + 1, words = packed_width_words(n);
    std::memset(out, 0, sizeof(PackedWord) * static_cast<size_t>(words));
    // Columns h .. 2h: the half row moved up by h bits.
    const int32_t shift = h_ % 64, base = h_ / 64;
    for (int32_t i = 0; i < half_words_; ++i) {
        out[base + i] |= half[i] << shift;
        if (shift != 0 && base + i + 1 < words) out[base + i + 1] |= half[i] >> (64 - shift);
    }
    // Columns 0 .. h: the half row reversed, bit e going to column h - e. Reversing all of its
    // words puts bit e at 64 half_words - 1 - e; that is column h - e once moved down by the
    // difference.
    const int32_t down = 64 * half_words_ - 1 - h_;
    const int32_t word_down = down / 64, bit_down = down % 64;
    for (int32_t i = 0; i < half_words_; ++i) {
        // Word i of the reversed half row, then moved down by `down` bits.
        const PackedWord v = reversed64(half[half_words_ - 1 - i]);
        const int32_t to = i - word_down;
        if (to >= 0) out[to] |= v >> bit_down;
        if (bit_down != 0 && to - 1 >= 0) out[to - 1] |= v << (64 - bit_down);
    }
    if (n % 64 != 0) out[words - 1] &= low_bits(n % 64);
}

void PackedRowReader::row_bytes(int32_t row, uint8_t* out) {
    const int32_t d = row > h_ ? row - h_ : h_ - row;
    uint8_t* centre = out + h_;
    if (!ok()) {
        // Memory short for the block: cell by cell, as slowly as that is.
        for (int32_t e = 0; e <= h_; ++e) {
            const uint8_t cell = e <= d ? packed_cell(cells_, e, d) : packed_cell(cells_, d, e);
            centre[e] = cell;
            centre[-e] = cell;
        }
        return;
    }
    const PackedWord* half = half_row(d);
    int32_t e = 0;
    // Eight columns on either side at a time: e .. e + 7 right of the centre, forwards, and
    // h - e - 7 .. h - e left of it, backwards.
    for (; e + 7 <= h_; e += 8) {
        const unsigned bits = static_cast<unsigned>((half[e / 64] >> (e % 64)) & 0xFF);
        std::memcpy(centre + e, &spread.forwards[bits], 8);
        std::memcpy(centre - e - 7, &spread.backwards[bits], 8);
    }
    for (; e <= h_; ++e) {
        const uint8_t cell = static_cast<uint8_t>((half[e / 64] >> (e % 64)) & 1);
        centre[e] = cell;
        centre[-e] = cell;
    }
}

namespace {

struct ExpandJob {
    uint8_t* image;
    ptrdiff_t stride;
    const PackedWord* cells;
    int32_t grid_size;
    int32_t blocks;
};

// The picture rows h + d and h - d for the d of blocks of 64, one reader a band.
void expand_band(void* context, int32_t band, int32_t band_count, int32_t) {
    const ExpandJob& job = *static_cast<const ExpandJob*>(context);
    const int32_t h = job.grid_size / 2;
    const int32_t d_first = 64 * band_start(job.blocks, band, band_count);
    const int32_t d_end = std::min(h + 1, 64 * band_start(job.blocks, band + 1, band_count));
    PackedRowReader reader(job.cells, job.grid_size);
    for (int32_t d = d_first; d < d_end; ++d) {
        uint8_t* lower = job.image + static_cast<ptrdiff_t>(h + d) * job.stride;
        reader.row_bytes(h + d, lower);
        if (d > 0)
            std::memcpy(job.image + static_cast<ptrdiff_t>(h - d) * job.stride, lower,
                        static_cast<size_t>(job.stride));
    }
}

}  // namespace

void expand_packed(uint8_t* image, ptrdiff_t stride, const PackedWord* cells, int32_t grid_size,
                   WorkerPool* pool) {
    const int32_t h = grid_size / 2;
    const int32_t blocks = h / 64 + 1;
    const int64_t pixels = static_cast<int64_t>(grid_size) * grid_size;
    const int32_t bands = bands_worth(pool, pixels, PACKED_EXPAND_MIN_BAND_PIXELS, blocks);
    ExpandJob job = {image, stride, cells, grid_size, blocks};
    run_bands(pool, bands, expand_band, &job);
}

}  // namespace vexilant
