// The generation step's sums 16 cells at a time with WebAssembly SIMD (wasm_simd128.h), for a
// module compiled with -msimd128.
//
// The scheme of the SSSE3 path, written in wasm's own instructions: x86 intrinsics through
// emscripten's SSE headers cost extra work here (palignr becomes two byte shifts and an or, pshufb
// a mask before the swizzle), while a two-vector i8x16.shuffle of consecutive bytes is one palignr
// in the browser's code and sums never exceed 9, so the swizzle needs no mask.
//
// Two rows are summed together: rows y and y + 1 share the column sums of rows y and y + 1
// (T_y = A + R + B, T_{y+1} = R + B + C for the rows A, R, B, C around them), so a pair of rows
// loads four rows instead of six. For the cells x .. x + 15 the column sums at x + 1 .. x + 16
// are loaded once; those at x and x - 1 are shuffled in from the previous run's. Loads and
// stores stay where the SSSE3 path's do: the pair's second row has one cell more than the first,
// done by one last run of its own.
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
    const v128_t left = wasm_i8x16_shuffle(previous, current, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                                           25, 26, 27, 28, 29);  // T(x - 1 .. x + 14)
    return wasm_i8x16_swizzle(table, wasm_i8x16_add(wasm_i8x16_add(left, middle), current));
}

inline v128_t column_sums(const uint8_t* above, const uint8_t* row, const uint8_t* below, ptrdiff_t x) {
    return wasm_i8x16_add(wasm_i8x16_add(load16(above + x), load16(row + x)), load16(below + x));
}

// One row of `cells` >= 16 cells: runs at x = 0, 16, ..., and a last run ending on the last cell.
inline void sum_row(uint8_t* out, const uint8_t* above, const uint8_t* row, const uint8_t* below,
                    ptrdiff_t cells, v128_t table) {
    // Only the top two bytes of P, T(-1) and T(0), are used for the run at x = 0.
    v128_t previous = column_sums(above, row, below, -15);
    ptrdiff_t x = 0;
    for (; x + 16 <= cells; x += 16) {
        const v128_t current = column_sums(above, row, below, x + 1);
        wasm_v128_store(out + x, run_states(table, previous, current));
        previous = current;
    }
    if (x < cells) {
        x = cells - 16;
        previous = column_sums(above, row, below, x - 15);
        wasm_v128_store(out + x, run_states(table, previous, column_sums(above, row, below, x + 1)));
    }
}

// Rows y and y + 1, of `cells` >= 16 and cells + 1 cells: above is row y - 1, row row y, below
// row y + 1 and under row y + 2, each seen from its column 0 (so one x addresses one column).
inline void sum_row_pair(uint8_t* out, uint8_t* out_below, const uint8_t* above, const uint8_t* row,
                         const uint8_t* below, const uint8_t* under, ptrdiff_t cells, v128_t table) {
    v128_t shared = wasm_i8x16_add(load16(row - 15), load16(below - 15));
    v128_t previous = wasm_i8x16_add(shared, load16(above - 15));
    v128_t previous_below = wasm_i8x16_add(shared, load16(under - 15));
    ptrdiff_t x = 0;
    for (; x + 16 <= cells; x += 16) {
        shared = wasm_i8x16_add(load16(row + x + 1), load16(below + x + 1));
        const v128_t current = wasm_i8x16_add(shared, load16(above + x + 1));
        const v128_t current_below = wasm_i8x16_add(shared, load16(under + x + 1));
        wasm_v128_store(out + x, run_states(table, previous, current));
        wasm_v128_store(out_below + x, run_states(table, previous_below, current_below));
        previous = current;
        previous_below = current_below;
    }
    // The cells past the last whole run: up to 15 of row y, up to 16 of row y + 1, each by one
    // run ending on the row's last cell.
    if (x < cells) {
        const ptrdiff_t last = cells - 16;
        wasm_v128_store(out + last, run_states(table, column_sums(above, row, below, last - 15),
                                               column_sums(above, row, below, last + 1)));
    }
    // Row y + 1 always has cells left, at cells + 1 - 16 .. cells (x >= cells - 15).
    const ptrdiff_t last_below = cells + 1 - 16;
    wasm_v128_store(out_below + last_below, run_states(table, column_sums(row, below, under, last_below - 15),
                                                       column_sums(row, below, under, last_below + 1)));
}

}  // namespace

void sum_rows_simd128(OctantBuffer next, const uint8_t* cur, const uint8_t* table, int32_t y_first,
                      int32_t y_last) {
    const v128_t table16 = wasm_v128_load(table);
    // Row y starts y + 3 bytes after row y - 1 (the y cells of row y - 1 and three ghosts), and
    // row y + 1 y + 4 bytes after row y.
    ptrdiff_t row = cell_index(0, y_first);
    int32_t y = y_first;
    for (; y + 1 <= y_last; y += 2) {
        const ptrdiff_t below = row + (y + 4), under = below + (y + 5);
        sum_row_pair(next + row, next + below, cur + row - (y + 3), cur + row, cur + below, cur + under, y + 1,
                     table16);
        row = under;
    }
    if (y == y_last) sum_row(next + row, cur + row - (y + 3), cur + row, cur + row + (y + 4), y + 1, table16);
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
