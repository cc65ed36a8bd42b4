// The generation step's sums 16 cells at a time with SSSE3, compiled for SSSE3 only in this file.
//
// The same scheme as the AVX2 path, on 16-byte vectors: for the cells x .. x + 15 of row y the
// column sums C = T(x + 1 .. x + 16) are loaded once from three unaligned rows; T(x) and T(x - 1)
// are C moved up by one and two bytes with the top bytes of the previous run's P = T(x - 15 .. x)
// moved in (palignr needs no lane crossing here); the rule is one pshufb in the 16-byte table.
//
// Loads stay inside the buffer: a row's last load ends at x = y + 1, and the loads that only feed
// P's top bytes start at most 15 bytes before a row of at least 16 cells, past byte 130. Stores
// cover cells only: a row's last run is moved back to end on its last cell and rewrites a few
// cells with their own values instead of writing past the row.
// SPDX-License-Identifier: MIT
#include <cstddef>

#include "octant_store.h"
#include "step_paths.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VX_SSSE3_PATH 1
#define VX_SSSE3 __attribute__((target("ssse3")))
#endif

namespace vexilant {

#if defined(VX_SSSE3_PATH)

namespace {

VX_SSSE3 inline __m128i load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// T(x .. x + 15).
VX_SSSE3 inline __m128i column_sums(const uint8_t* above, const uint8_t* row, const uint8_t* below,
                                    ptrdiff_t x) {
    return _mm_add_epi8(_mm_add_epi8(load16(above + x), load16(row + x)), load16(below + x));
}

// New states of cells x .. x + 15 from P = T(x - 15 .. x) and C = T(x + 1 .. x + 16).
VX_SSSE3 inline __m128i run_states(__m128i table, __m128i previous, __m128i current) {
    const __m128i middle = _mm_alignr_epi8(current, previous, 15);  // T(x .. x + 15)
    const __m128i left = _mm_alignr_epi8(current, previous, 14);    // T(x - 1 .. x + 14)
    return _mm_shuffle_epi8(table, _mm_add_epi8(_mm_add_epi8(left, middle), current));
}

// One row of `cells` >= 16 cells: runs at x = 0, 16, ..., and a last run ending on the last cell.
VX_SSSE3 inline void sum_row(uint8_t* out, const uint8_t* above, const uint8_t* row, const uint8_t* below,
                             ptrdiff_t cells, __m128i table) {
    // Only the top two bytes of P, T(-1) and T(0), are used for the run at x = 0.
    __m128i previous = column_sums(above, row, below, -15);
    ptrdiff_t x = 0;
    for (; x + 16 <= cells; x += 16) {
        const __m128i current = column_sums(above, row, below, x + 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), run_states(table, previous, current));
        previous = current;
    }
    if (x < cells) {
        x = cells - 16;
        previous = column_sums(above, row, below, x - 15);
        const __m128i current = column_sums(above, row, below, x + 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), run_states(table, previous, current));
    }
}

}  // namespace

VX_SSSE3 void sum_rows_ssse3(OctantBuffer next, const uint8_t* cur, const uint8_t* table, int32_t y_first,
                             int32_t y_last) {
    const __m128i table16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
    // Row y starts y + 3 bytes after row y - 1 (the y cells of row y - 1 and three ghosts), and
    // row y + 1 y + 4 bytes after row y.
    ptrdiff_t row = cell_index(0, y_first);
    for (int32_t y = y_first; y <= y_last; ++y) {
        sum_row(next + row, cur + row - (y + 3), cur + row, cur + row + (y + 4), y + 1, table16);
        row += y + 4;
    }
}

bool cpu_runs_ssse3() {
    // The feature query may come from a static constructor, before libgcc's own has run.
    static const bool runs = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
    return runs;
}

#else

// Other processors: the path exists so that every build links, and is never reported available.
void sum_rows_ssse3(OctantBuffer next, const uint8_t* cur, const uint8_t* table, int32_t y_first,
                    int32_t y_last) {
    sum_rows_scalar(next, cur, table, y_first, y_last);
}

bool cpu_runs_ssse3() { return false; }

#endif

}  // namespace vexilant
