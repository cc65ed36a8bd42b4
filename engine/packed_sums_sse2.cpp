// The packed step's sums two words at a time with SSE2.
// SPDX-License-Identifier: MIT
#include "packed_step.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PACKED_TARGET __attribute__((target("sse2")))
#include "packed_kernel.h"
#endif

namespace vexilant {

#if defined(__x86_64__) || defined(__i386__)

namespace {

struct Sse2Ops {
    using V = __m128i;
    static constexpr bool FEW_REGISTERS = true;  // sixteen vector registers
    static constexpr int64_t W = 2;
    PACKED_TARGET static V load(const PackedWord* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    PACKED_TARGET static void store(PackedWord* p, V v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }
    PACKED_TARGET static void store_first(PackedWord* p, V v, int32_t) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    }
    PACKED_TARGET static V lanes_left(V before, V here) {
        return _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(before), _mm_castsi128_pd(here), 1));
    }
    PACKED_TARGET static V lanes_right(V here, V after) {
        return _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(here), _mm_castsi128_pd(after), 1));
    }
    PACKED_TARGET static V splat(PackedWord v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
    // Bit 0 of each lane given, as a mask from a table: a vector made of the lanes' numbers each
    // time would cost more than the selection, at a row start every few vectors.
    PACKED_TARGET static V first_bit_from(V left, V down, uint32_t lanes) {
        alignas(16) static constexpr uint64_t masks[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        return select(_mm_load_si128(reinterpret_cast<const __m128i*>(masks[lanes & 3])), down, left);
    }
    PACKED_TARGET static V bit_xor(V a, V b) { return _mm_xor_si128(a, b); }
    PACKED_TARGET static V bit_and(V a, V b) { return _mm_and_si128(a, b); }
    PACKED_TARGET static V bit_or(V a, V b) { return _mm_or_si128(a, b); }
    PACKED_TARGET static V xor3(V a, V b, V c) { return _mm_xor_si128(_mm_xor_si128(a, b), c); }
    PACKED_TARGET static V majority(V a, V b, V c) {
        return _mm_or_si128(_mm_and_si128(a, b), _mm_and_si128(c, _mm_xor_si128(a, b)));
    }
    PACKED_TARGET static V select(V s, V a, V b) {
        return _mm_xor_si128(b, _mm_and_si128(s, _mm_xor_si128(a, b)));
    }
    PACKED_TARGET static V select_known(V s, V, V b, V a_xor_b) {
        return _mm_xor_si128(b, _mm_and_si128(s, a_xor_b));
    }
    PACKED_TARGET static V shift_up1(V v) { return _mm_slli_epi64(v, 1); }
    PACKED_TARGET static V shift_down1(V v) { return _mm_srli_epi64(v, 1); }
    PACKED_TARGET static V shift_up63(V v) { return _mm_slli_epi64(v, 63); }
    PACKED_TARGET static V shift_down63(V v) { return _mm_srli_epi64(v, 63); }
};

}  // namespace

PACKED_TARGET void packed_rows_sse2(PackedBuffer next, const PackedWord* cur, const uint8_t* table,
                                    int32_t y_first, int32_t y_last) {
    PackedSums<Sse2Ops> sums(table);
    sums.rows(next, cur, y_first, y_last);
}

bool cpu_runs_sse2() {
    static const bool runs = (__builtin_cpu_init(), __builtin_cpu_supports("sse2"));
    return runs;
}

#else

// Other processors: the path exists so that every build links, and is never reported available.
void packed_rows_sse2(PackedBuffer next, const PackedWord* cur, const uint8_t* table, int32_t y_first,
                      int32_t y_last) {
    packed_rows_scalar(next, cur, table, y_first, y_last);
}

bool cpu_runs_sse2() { return false; }

#endif

}  // namespace vexilant
