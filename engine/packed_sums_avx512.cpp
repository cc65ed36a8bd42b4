// The packed step's sums eight words at a time with AVX-512 (F): each full adder's sum and carry
// and each selection of the rule is one three-input logic instruction.
// SPDX-License-Identifier: MIT
#include "packed_step.h"

#if defined(__x86_64__)
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 headers start their shifts and aligns from a vector initialised from itself
// (_mm512_undefined_epi32), which -Wmaybe-uninitialized reports once inlined here.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#define PACKED_TARGET __attribute__((target("avx512f")))
#include "packed_kernel.h"
#endif

namespace vexilant {

#if defined(__x86_64__)

namespace {

struct Avx512Ops {
    using V = __m512i;
    static constexpr bool FEW_REGISTERS = false;
    static constexpr int64_t W = 8;
    PACKED_TARGET static V load(const PackedWord* p) { return _mm512_loadu_si512(p); }
    PACKED_TARGET static void store(PackedWord* p, V v) { _mm512_storeu_si512(p, v); }
    PACKED_TARGET static void store_first(PackedWord* p, V v, int32_t count) {
        _mm512_mask_storeu_epi64(p, static_cast<__mmask8>((1u << count) - 1), v);
    }
    PACKED_TARGET static V lanes_left(V before, V here) { return _mm512_alignr_epi64(here, before, 7); }
    PACKED_TARGET static V lanes_right(V here, V after) { return _mm512_alignr_epi64(after, here, 1); }
    PACKED_TARGET static V splat(PackedWord v) { return _mm512_set1_epi64(static_cast<long long>(v)); }
    // In the lanes given, bit 0 ? down : left (truth table 0xD8 of left, down, 1).
    PACKED_TARGET static V first_bit_from(V left, V down, uint32_t lanes) {
        return _mm512_mask_ternarylogic_epi64(left, static_cast<__mmask8>(lanes), down, _mm512_set1_epi64(1),
                                              0xD8);
    }
    PACKED_TARGET static V bit_xor(V a, V b) { return _mm512_xor_si512(a, b); }
    PACKED_TARGET static V bit_and(V a, V b) { return _mm512_and_si512(a, b); }
    PACKED_TARGET static V bit_or(V a, V b) { return _mm512_or_si512(a, b); }
    // The immediates are the truth tables of the three inputs' functions.
    PACKED_TARGET static V xor3(V a, V b, V c) { return _mm512_ternarylogic_epi64(a, b, c, 0x96); }
    PACKED_TARGET static V majority(V a, V b, V c) { return _mm512_ternarylogic_epi64(a, b, c, 0xE8); }
    PACKED_TARGET static V select(V s, V a, V b) { return _mm512_ternarylogic_epi64(s, a, b, 0xCA); }
    PACKED_TARGET static V select_known(V s, V a, V b, V) { return _mm512_ternarylogic_epi64(s, a, b, 0xCA); }
    PACKED_TARGET static V shift_up1(V v) { return _mm512_slli_epi64(v, 1); }
    PACKED_TARGET static V shift_down1(V v) { return _mm512_srli_epi64(v, 1); }
    PACKED_TARGET static V shift_up63(V v) { return _mm512_slli_epi64(v, 63); }
    PACKED_TARGET static V shift_down63(V v) { return _mm512_srli_epi64(v, 63); }
};

}  // namespace

PACKED_TARGET void packed_rows_avx512(PackedBuffer next, const PackedWord* cur, const uint8_t* table,
                                      int32_t y_first, int32_t y_last) {
    PackedSums<Avx512Ops> sums(table);
    sums.rows(next, cur, y_first, y_last);
}

bool cpu_runs_avx512() {
    static const bool runs = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f"));
    return runs;
}

#else

// Other processors: the path exists so that every build links, and is never reported available.
void packed_rows_avx512(PackedBuffer next, const PackedWord* cur, const uint8_t* table, int32_t y_first,
                        int32_t y_last) {
    packed_rows_scalar(next, cur, table, y_first, y_last);
}

bool cpu_runs_avx512() { return false; }

#endif

}  // namespace vexilant
