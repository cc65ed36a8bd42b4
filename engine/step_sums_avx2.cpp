// The generation step's sums 32 cells at a time with AVX2, compiled for AVX2 only in this file.
//
// For a run of 32 cells x .. x + 31 of row y the column sums T(x') = cur(x', y - 1) + cur(x', y) +
// cur(x', y + 1) are loaded once, as C = T(x + 1 .. x + 32), from three unaligned rows. The block sum
// of cell x is T(x - 1) + T(x) + T(x + 1); T(x) and T(x - 1) are C moved up by one and two bytes,
// the bytes moved in taken from the previous run's vector P = T(x - 31 .. x). The rule is then one
// byte shuffle in the 16-byte table (sums are 0 .. 9, so no index has its high bit set).
//
// Every load lies inside the buffer: a row's last load ends at x = y + 1, its first right ghost
// (row y), second right ghost (row y - 1) or a cell (row y + 1); the loads that only feed P's top
// two bytes start at most 31 bytes before a row of at least 32 cells, which is still past byte
// 500 of the buffer. Stores cover cells only: the runs after the first start on 32-byte
// boundaries of next and a row's last run is moved back to end on its last cell, so a few cells
// are written twice with the same value, and no byte past the row is written.
// SPDX-License-Identifier: MIT
#include <cstddef>

#include "octant_store.h"
#include "step_paths.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vexilant {

#if defined(__x86_64__) || defined(__i386__)

#define VX_AVX2 __attribute__((target("avx2")))

namespace {

VX_AVX2 inline __m256i load32(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// T(x .. x + 31).
VX_AVX2 inline __m256i column_sums(const uint8_t* above, const uint8_t* row, const uint8_t* below,
                                   ptrdiff_t x) {
    return _mm256_add_epi8(_mm256_add_epi8(load32(above + x), load32(row + x)), load32(below + x));
}

// New states of cells x .. x + 31 from P = T(x - 31 .. x) and C = T(x + 1 .. x + 32).
VX_AVX2 inline __m256i run_states(__m256i table, __m256i previous, __m256i current) {
    // [high half of P, low half of C]: what the per-lane byte moves need from below each lane.
    const __m256i joined = _mm256_permute2x128_si256(previous, current, 0x21);
    const __m256i middle = _mm256_alignr_epi8(current, joined, 15);  // T(x .. x + 31)
    const __m256i left = _mm256_alignr_epi8(current, joined, 14);    // T(x - 1 .. x + 30)
    return _mm256_shuffle_epi8(table, _mm256_add_epi8(_mm256_add_epi8(left, middle), current));
}

VX_AVX2 inline __m128i load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// T(x .. x + 15).
VX_AVX2 inline __m128i column_sums16(const uint8_t* above, const uint8_t* row, const uint8_t* below,
                                     ptrdiff_t x) {
    return _mm_add_epi8(_mm_add_epi8(load16(above + x), load16(row + x)), load16(below + x));
}

// The last run of a row of `cells` >= 32 cells, `remaining` of them not yet written, moved back to
// end on its last cell: 16 cells wide when no more remain (half of all rows), else 32.
VX_AVX2 inline void last_run(uint8_t* out, const uint8_t* above, const uint8_t* row, const uint8_t* below,
                             ptrdiff_t cells, ptrdiff_t remaining, __m256i table) {
    if (remaining <= 16) {
        const ptrdiff_t x = cells - 16;
        const __m128i previous = column_sums16(above, row, below, x - 15);
        const __m128i current = column_sums16(above, row, below, x + 1);
        const __m128i middle = _mm_alignr_epi8(current, previous, 15);
        const __m128i left_sums = _mm_alignr_epi8(current, previous, 14);
        const __m128i sums = _mm_add_epi8(_mm_add_epi8(left_sums, middle), current);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_shuffle_epi8(_mm256_castsi256_si128(table), sums));
        return;
    }
    const ptrdiff_t x = cells - 32;
    const __m256i previous = column_sums(above, row, below, x - 31);
    const __m256i current = column_sums(above, row, below, x + 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), run_states(table, previous, current));
}

// One row of `cells` >= 32 cells: a first run at x = 0, runs whose stores start on 32-byte
// boundaries of next (a split store costs twice), and a last run ending on the last cell.
VX_AVX2 inline void sum_row(uint8_t* out, const uint8_t* above, const uint8_t* row, const uint8_t* below,
                            ptrdiff_t cells, __m256i table) {
    // Only the top two bytes of P, T(-1) and T(0), are used for the run at x = 0.
    __m256i previous = column_sums(above, row, below, -31);
    __m256i current = column_sums(above, row, below, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), run_states(table, previous, current));
    // The first boundary after out, 1 .. 32 cells on; P is loaded afresh for it.
    ptrdiff_t x = 32 - static_cast<ptrdiff_t>(reinterpret_cast<uintptr_t>(out) & 31);
    if (x + 32 <= cells) {
        previous = column_sums(above, row, below, x - 31);
        for (; x + 32 <= cells; x += 32) {
            current = column_sums(above, row, below, x + 1);
            _mm256_store_si256(reinterpret_cast<__m256i*>(out + x), run_states(table, previous, current));
            previous = current;
        }
    }
    if (x < cells) last_run(out, above, row, below, cells, cells - x, table);
}

}  // namespace

VX_AVX2 void sum_rows_avx2(OctantBuffer next, const uint8_t* cur, const uint8_t* table, int32_t y_first,
                           int32_t y_last) {
    const __m256i table32 =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
    // Row y starts y + 3 bytes after row y - 1 (the y cells of row y - 1 and three ghosts), and
    // row y + 1 y + 4 bytes after row y.
    ptrdiff_t row = cell_index(0, y_first);
    for (int32_t y = y_first; y <= y_last; ++y) {
        sum_row(next + row, cur + row - (y + 3), cur + row, cur + row + (y + 4), y + 1, table32);
        row += y + 4;
    }
}

bool cpu_runs_avx2() {
    // The feature query may come from a static constructor, before libgcc's own has run.
    static const bool runs = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return runs;
}

#else

// Other processors: the path exists so that every build links, and is never reported available.
void sum_rows_avx2(OctantBuffer next, const uint8_t* cur, const uint8_t* table, int32_t y_first,
                   int32_t y_last) {
    sum_rows_scalar(next, cur, table, y_first, y_last);
}

bool cpu_runs_avx2() { return false; }

#endif

}  // namespace vexilant
