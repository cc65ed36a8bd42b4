// The packed step's sums four words at a time with AVX2.
// SPDX-License-Identifier: MIT
#include "packed_step.h"
#include "step_paths.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PACKED_TARGET __attribute__((target("avx2")))
#include "packed_kernel.h"
#endif

namespace vexilant {

#if defined(__x86_64__) || defined(__i386__)

namespace {

// The vector operations PackedSums is instantiated with. Lane 0 holds the word at the lowest
// address, so a higher lane means higher x within a row.
struct Avx2Ops {
    using V = __m256i;
    static constexpr bool FEW_REGISTERS = true;  // sixteen vector registers
    static constexpr int64_t W = 4;
    // Unaligned, because rows start at any word: row 1 begins at word 1, 8 bytes into the buffer.
    PACKED_TARGET static V load(const PackedWord* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    PACKED_TARGET static void store(PackedWord* p, V v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
    // Writes lanes 0 .. count - 1 and leaves the memory of the others as it was. With count 2, the
    // comparison count > lane holds for lanes 0 and 1 only.
    PACKED_TARGET static void store_first(PackedWord* p, V v, int32_t count) {
        const __m256i lanes = _mm256_set_epi64x(3, 2, 1, 0);
        const __m256i wanted = _mm256_cmpgt_epi64(_mm256_set1_epi64x(count), lanes);
        _mm256_maskstore_epi64(reinterpret_cast<long long*>(p), wanted, v);
    }
    // Gives each lane the word before it: before's last word, then here's words 0, 1, 2. The byte
    // align works within 128-bit halves, so the permute first builds before's upper half followed
    // by here's lower half to carry words across the middle.
    PACKED_TARGET static V lanes_left(V before, V here) {
        return _mm256_alignr_epi8(here, _mm256_permute2x128_si256(before, here, 0x21), 8);
    }
    // The mirror case: here's words 1, 2, 3, then after's word 0.
    PACKED_TARGET static V lanes_right(V here, V after) {
        return _mm256_alignr_epi8(_mm256_permute2x128_si256(here, after, 0x21), here, 8);
    }
    PACKED_TARGET static V splat(PackedWord v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
    // Takes bit 0 of lane i from down where bit i of lanes is set; all other bits come from left.
    // With lanes = 4, only bit 0 of lane 2 comes from down.
    PACKED_TARGET static V first_bit_from(V left, V down, uint32_t lanes) {
        const __m256i lane_bits = _mm256_srlv_epi64(_mm256_set1_epi64x(lanes), _mm256_set_epi64x(3, 2, 1, 0));
        return select(_mm256_and_si256(lane_bits, _mm256_set1_epi64x(1)), down, left);
    }
    PACKED_TARGET static V bit_xor(V a, V b) { return _mm256_xor_si256(a, b); }
    PACKED_TARGET static V bit_and(V a, V b) { return _mm256_and_si256(a, b); }
    PACKED_TARGET static V bit_or(V a, V b) { return _mm256_or_si256(a, b); }
    PACKED_TARGET static V xor3(V a, V b, V c) { return _mm256_xor_si256(_mm256_xor_si256(a, b), c); }
    // The carry of a one-bit full adder at each bit position, with xor3 as its sum bit: inputs 1,
    // 0, 1 give carry 1 and sum 0, which is 2.
    PACKED_TARGET static V majority(V a, V b, V c) {
        return _mm256_or_si256(_mm256_and_si256(a, b), _mm256_and_si256(c, _mm256_xor_si256(a, b)));
    }
    // Bit by bit, a where s is 1 and b where it is 0.
    PACKED_TARGET static V select(V s, V a, V b) {
        return _mm256_xor_si256(b, _mm256_and_si256(s, _mm256_xor_si256(a, b)));
    }
    // select with one xor fewer; a itself is ignored, so a_xor_b must be exactly a ^ b.
    PACKED_TARGET static V select_known(V s, V, V b, V a_xor_b) {
        return _mm256_xor_si256(b, _mm256_and_si256(s, a_xor_b));
    }
    PACKED_TARGET static V shift_up1(V v) { return _mm256_slli_epi64(v, 1); }
    PACKED_TARGET static V shift_down1(V v) { return _mm256_srli_epi64(v, 1); }
    // Shifts stay inside each 64-bit lane. This one moves bit 0 to bit 63 and shift_down63 does
    // the reverse, the very bits that shift_down1 and shift_up1 drop at a word's edge.
    PACKED_TARGET static V shift_up63(V v) { return _mm256_slli_epi64(v, 63); }
    PACKED_TARGET static V shift_down63(V v) { return _mm256_srli_epi64(v, 63); }
};

}  // namespace

PACKED_TARGET void packed_rows_avx2(PackedBuffer next, const PackedWord* cur, const uint8_t* table,
                                    int32_t y_first, int32_t y_last) {
    // Local to the call, so bands running at once each have their own object.
    PackedSums<Avx2Ops> sums(table);
    sums.rows(next, cur, y_first, y_last);
}

#else

// Other processors: the path exists so that every build links, and is never reported available.
void packed_rows_avx2(PackedBuffer next, const PackedWord* cur, const uint8_t* table, int32_t y_first,
                      int32_t y_last) {
    packed_rows_scalar(next, cur, table, y_first, y_last);
}

#endif

}  // namespace vexilant
