// The packed step's sums two words at a time with WebAssembly SIMD, for a module compiled with
// -msimd128: a selection is one bitselect.
// SPDX-License-Identifier: MIT
#include "packed_step.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define PACKED_TARGET
#include "packed_kernel.h"
#endif

namespace vexilant {

#if defined(__wasm_simd128__)

namespace {

struct Simd128Ops {
    using V = v128_t;
    static constexpr bool FEW_REGISTERS = true;  // sixteen on x86-64 hosts
    static constexpr int64_t W = 2;
    static V load(const PackedWord* p) { return wasm_v128_load(p); }
    static void store(PackedWord* p, V v) { wasm_v128_store(p, v); }
    static void store_first(PackedWord* p, V v, int32_t) { wasm_v128_store64_lane(p, v, 0); }
    static V lanes_left(V before, V here) { return wasm_i64x2_shuffle(before, here, 1, 2); }
    static V lanes_right(V here, V after) { return wasm_i64x2_shuffle(here, after, 1, 2); }
    static V splat(PackedWord v) { return wasm_i64x2_splat(static_cast<int64_t>(v)); }
    // Bit 0 of each lane given, as a mask from a table: a vector made of the lanes' numbers each
    // time would cost more than the selection, at a row start every few vectors.
    static V first_bit_from(V left, V down, uint32_t lanes) {
        alignas(16) static constexpr uint64_t masks[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        return wasm_v128_bitselect(down, left, wasm_v128_load(masks[lanes & 3]));
    }
    static V bit_xor(V a, V b) { return wasm_v128_xor(a, b); }
    static V bit_and(V a, V b) { return wasm_v128_and(a, b); }
    static V bit_or(V a, V b) { return wasm_v128_or(a, b); }
    static V xor3(V a, V b, V c) { return wasm_v128_xor(wasm_v128_xor(a, b), c); }
    static V majority(V a, V b, V c) { return wasm_v128_bitselect(c, a, wasm_v128_xor(a, b)); }
    static V select(V s, V a, V b) { return wasm_v128_bitselect(a, b, s); }
    // Two instructions where the difference is known; a bitselect takes three on x86.
    static V select_known(V s, V, V b, V a_xor_b) { return wasm_v128_xor(b, wasm_v128_and(s, a_xor_b)); }
    static V shift_up1(V v) { return wasm_i64x2_shl(v, 1); }
    static V shift_down1(V v) { return wasm_u64x2_shr(v, 1); }
    static V shift_up63(V v) { return wasm_i64x2_shl(v, 63); }
    static V shift_down63(V v) { return wasm_u64x2_shr(v, 63); }
};

}  // namespace

void packed_rows_simd128(PackedBuffer next, const PackedWord* cur, const uint8_t* table, int32_t y_first,
                         int32_t y_last) {
    PackedSums<Simd128Ops> sums(table);
    sums.rows(next, cur, y_first, y_last);
}

#else

// Other processors: the path exists so that every build links, and is never reported available.
void packed_rows_simd128(PackedBuffer next, const PackedWord* cur, const uint8_t* table, int32_t y_first,
                         int32_t y_last) {
    packed_rows_scalar(next, cur, table, y_first, y_last);
}

#endif

}  // namespace vexilant
