// The generation step's sums 16 cells at a time with WebAssembly SIMD (wasm_simd128.h), for a
// module compiled with -msimd128.
//
// The scheme of the SSSE3 path, written in wasm's own instructions: x86 intrinsics through
// emscripten's SSE headers cost extra work here (palignr becomes two byte shifts and an or, pshufb
// a mask before the swizzle), while a two-vector i8x16.shuffle of consecutive bytes is one palignr
// in the browser's code and sums never exceed 9, so the swizzle needs no mask.
//
// Rows go in pairs: for the rows A, R, B, C around rows y and y + 1 their column sums are
// A + (R + B) and (R + B) + C, so a pair loads four rows instead of six (blocks of four rows
// were no faster: the shuffles, not the loads, bound the loop). For the cells x .. x + 15 the
// column sums at x + 1 .. x + 16 are loaded once; those at x and x - 1 are shuffled in from the
// previous run's. Loads and stores stay where the SSSE3 path's do: each row of a pair ends with
// one run of its own that ends on its last cell.
// SPDX-License-Identifier: MIT
#include <cstddef>

#include "octant_store.h"
#include "step_paths.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace vexilant {

#if defined(__wasm_simd128__)

namespace {

inline v128_t load16(const uint8_t* p) { return wasm_v128_load(p); }

// New states of cells x .. x + 15 from P = T(x - 15 .. x) and C = T(x + 1 .. x + 16).
inline v128_t run_states(v128_t table, v128_t previous, v128_t current) {
    const v128_t middle = wasm_i8x16_shuffle(previous, current, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                                             26, 27, 28, 29, 30);  // T(x .. x + 15)
    const v128_t left = wasm_i8x16_shuffle(previous, current, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                                           26, 27, 28, 29);  // T(x - 1 .. x + 14)
    return wasm_i8x16_swizzle(table, wasm_i8x16_add(wasm_i8x16_add(left, middle), current));
}

// T(x .. x + 15) of the row between rows[0] and rows[2].
inline v128_t column_sums(const uint8_t* const* rows, ptrdiff_t x) {
    return wasm_i8x16_add(wasm_i8x16_add(load16(rows[0] + x), load16(rows[1] + x)), load16(rows[2] + x));
}

// T(x .. x + 15) of the R (1 or 2) rows of a block: row k lies between rows[k] and rows[k + 2].
// Two rows share the sum of the two rows between them.
template <int R>
inline void block_column_sums(v128_t* sums, const uint8_t* const* rows, ptrdiff_t x) {
    static_assert(R == 1 || R == 2);
    if constexpr (R == 1) {
        sums[0] = column_sums(rows, x);
    } else {
        const v128_t shared = wasm_i8x16_add(load16(rows[1] + x), load16(rows[2] + x));
        sums[0] = wasm_i8x16_add(load16(rows[0] + x), shared);
        sums[1] = wasm_i8x16_add(shared, load16(rows[3] + x));
    }
}

// R rows y .. y + R - 1 with y + 1 >= 16 cells, row y + k of cells + k: out[k] is row y + k of the
// next generation and rows[0 .. R + 1] rows y - 1 .. y + R, each seen from its column 0 (so one x
// addresses one column). Runs at x = 0, 16, ... while every row has 16 cells there, then one last
// run of each row ending on its last cell.
template <int R>
inline void sum_block(uint8_t* const* out, const uint8_t* const* rows, ptrdiff_t cells, v128_t table) {
    v128_t previous[R], current[R];
    // Only the top two bytes of P, T(-1) and T(0), are used for the run at x = 0.
    block_column_sums<R>(previous, rows, -15);
    ptrdiff_t x = 0;
    for (; x + 16 <= cells; x += 16) {
        block_column_sums<R>(current, rows, x + 1);
        for (int k = 0; k < R; ++k) {
            wasm_v128_store(out[k] + x, run_states(table, previous[k], current[k]));
            previous[k] = current[k];
        }
    }
    for (int k = 0; k < R; ++k) {
        const ptrdiff_t last = cells + k - 16;
        if (x > last + 15) continue;  // row y's cells may all be done (x == cells)
        wasm_v128_store(out[k] + last,
                        run_states(table, column_sums(rows + k, last - 15), column_sums(rows + k, last + 1)));
    }
}

// Rows y .. y + R - 1, row y starting at byte `row`; returns where row y + R starts.
template <int R>
inline ptrdiff_t sum_rows_from(OctantBuffer next, const uint8_t* cur, ptrdiff_t row, int32_t y,
                               v128_t table) {
    // Row y starts y + 3 bytes after row y - 1 (the y cells of row y - 1 and three ghosts), and
    // row y + 1 y + 4 bytes after row y.
    ptrdiff_t starts[R + 2];
    starts[0] = row - (y + 3);
    for (int k = 1; k < R + 2; ++k) starts[k] = starts[k - 1] + (y + k + 2);
    uint8_t* out[R];
    const uint8_t* rows[R + 2];
    for (int k = 0; k < R; ++k) out[k] = next + starts[k + 1];
    for (int k = 0; k < R + 2; ++k) rows[k] = cur + starts[k];
    sum_block<R>(out, rows, y + 1, table);
    return starts[R + 1];
}

}  // namespace

void sum_rows_simd128(OctantBuffer next, const uint8_t* cur, const uint8_t* table, int32_t y_first,
                      int32_t y_last) {
    const v128_t table16 = wasm_v128_load(table);
    ptrdiff_t row = cell_index(0, y_first);
    int32_t y = y_first;
    for (; y + 1 <= y_last; y += 2) row = sum_rows_from<2>(next, cur, row, y, table16);
    if (y == y_last) sum_rows_from<1>(next, cur, row, y, table16);
}

bool cpu_runs_simd128() { return true; }

#else

// Other processors: the path exists so that every build links, and is never reported available.
void sum_rows_simd128(OctantBuffer next, const uint8_t* cur, const uint8_t* table, int32_t y_first,
                      int32_t y_last) {
    sum_rows_scalar(next, cur, table, y_first, y_last);
}

bool cpu_runs_simd128() { return false; }

#endif

}  // namespace vexilant
