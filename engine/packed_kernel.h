// The packed step's sums, written once for every vector width: included by each code path's file
// (engine/packed_sums_*.cpp) with its own word-vector operations, compiled for its processor.
//
// For the words of row y the three rows' column sums are two bit planes, c0 = a ^ m ^ b and
// c1 = majority(a, m, b) (the column holds c0 + 2 c1 live cells). The block sum of cell x adds the
// column sums of x - 1, x and x + 1: the planes moved by one bit, the bit moved in taken from the
// neighbouring word, loaded as a vector one word earlier or later. Rows of one length (rows 64 k - 2
// .. 64 k + 61 all have k + 1 words) are taken as one run of words, so that short rows fill the
// vectors too. Full adders give the block sum
// as the bits s0 + 2 u0 + 4 u1 + 8 u2 (0 .. 9), and the rule is a tree of selections among its
// sixteen entries' all-zero or all-one words.
//
// Left of cell 0 lies its mirror image, cell 1 of the same row: word 0's lowest bit of each moved
// plane is its own bit 1. Words are loaded up to one past the last cell word of a row, which lies
// within the three rows' stored words where the sums need it and in the buffer's slack or the next
// row otherwise (those bits reach only the bits past the row's cells). Stores cover the words of
// the rows asked for only, the last vector storing the words that remain.
//
// The including file defines PACKED_TARGET, the target attribute its operations are compiled for.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "packed_store.h"

namespace vexilant {
namespace {

template <class Ops>
struct PackedSums {
    using V = typename Ops::V;

    // The rule's sixteen entries as all-zero or all-one vectors, and the differences of the pairs
    // the first selection picks from.
    V entry[10];
    V pair_difference[5];

    PACKED_TARGET explicit PackedSums(const uint8_t* table) {
        for (int s = 0; s < 10; ++s) entry[s] = Ops::splat(table[s] ? ~PackedWord{0} : 0);
        for (int p = 0; p < 5; ++p) pair_difference[p] = Ops::bit_xor(entry[2 * p], entry[2 * p + 1]);
    }

    PACKED_TARGET static inline void planes(const PackedWord* above, const PackedWord* row, const PackedWord* below, int64_t i,
                              V* c0, V* c1) {
        const V a = Ops::load(above + i), m = Ops::load(row + i), b = Ops::load(below + i);
        *c0 = Ops::xor3(a, m, b);
        *c1 = Ops::majority(a, m, b);
    }

    PACKED_TARGET inline V rule(V s0, V u0, V u1, V u2) const {
        const V e01 = Ops::select_known(s0, entry[1], entry[0], pair_difference[0]);
        const V e23 = Ops::select_known(s0, entry[3], entry[2], pair_difference[1]);
        const V e45 = Ops::select_known(s0, entry[5], entry[4], pair_difference[2]);
        const V e67 = Ops::select_known(s0, entry[7], entry[6], pair_difference[3]);
        const V e89 = Ops::select_known(s0, entry[9], entry[8], pair_difference[4]);
        const V e03 = Ops::select(u0, e23, e01);
        const V e47 = Ops::select(u0, e67, e45);
        const V e07 = Ops::select(u1, e47, e03);
        return Ops::select(u2, e89, e07);
    }

    // The new words at `row` .. `row` + W - 1 from the words at the same places of the rows above
    // and below. Lanes whose bit is set in first_lanes hold a row's word 0.
    PACKED_TARGET inline V words(const PackedWord* above, const PackedWord* row, const PackedWord* below,
                                 uint32_t first_lanes) const {
        V c0, c1, l0, l1, r0, r1;
        planes(above, row, below, 0, &c0, &c1);
        planes(above, row, below, -1, &l0, &l1);
        planes(above, row, below, 1, &r0, &r1);
        const V down0 = Ops::shift_down1(c0), down1 = Ops::shift_down1(c1);
        V left0 = Ops::bit_or(Ops::shift_up1(c0), Ops::shift_down63(l0));
        V left1 = Ops::bit_or(Ops::shift_up1(c1), Ops::shift_down63(l1));
        if (first_lanes != 0) {
            // x = -1 is the image of x = 1.
            left0 = Ops::first_bit_from(left0, down0, first_lanes);
            left1 = Ops::first_bit_from(left1, down1, first_lanes);
        }
        const V right0 = Ops::bit_or(down0, Ops::shift_up63(r0));
        const V right1 = Ops::bit_or(down1, Ops::shift_up63(r1));
        // Ones: s0 with the carry k1; twos: the three c1 planes and k1, as u0 + 2 u1 + 4 u2.
        const V s0 = Ops::xor3(left0, c0, right0);
        const V k1 = Ops::majority(left0, c0, right0);
        const V p0 = Ops::xor3(left1, c1, right1);
        const V p1 = Ops::majority(left1, c1, right1);
        const V u0 = Ops::bit_xor(p0, k1);
        const V q = Ops::bit_and(p0, k1);
        const V u1 = Ops::bit_xor(p1, q);
        const V u2 = Ops::bit_and(p1, q);
        return rule(s0, u0, u1, u2);
    }

    // Row y alone, vector by vector along it: its cell words.
    PACKED_TARGET void row(PackedBuffer next, const PackedWord* cur, int32_t y) const {
        const PackedWord* above = cur + packed_row_offset(y == 0 ? 1 : y - 1);
        const PackedWord* middle = cur + packed_row_offset(y);
        const PackedWord* below = cur + packed_row_offset(y + 1);
        PackedWord* out = next + packed_row_offset(y);
        const int64_t cell_words = y / 64 + 1;
        int64_t i = 0;
        for (; i + Ops::W <= cell_words; i += Ops::W)
            Ops::store(out + i, words(above + i, middle + i, below + i, i == 0 ? 1 : 0));
        if (i < cell_words)
            Ops::store_first(out + i, words(above + i, middle + i, below + i, i == 0 ? 1 : 0),
                             static_cast<int32_t>(cell_words - i));
    }

    // Rows y_first .. y_last that have `length` words each, as do the rows above and below them:
    // their words make one run whose neighbours above and below lie `length` words away, so the
    // vectors are full whatever the rows' length. Ghost words are written too (the next refresh
    // of the ghosts sets the bits that count).
    PACKED_TARGET void rows_of_one_length(PackedBuffer next, const PackedWord* cur, int32_t y_first, int32_t y_last,
                                          int32_t length) const {
        const int64_t begin = packed_row_offset(y_first), end = packed_row_offset(y_last + 1);
        int32_t into_row = 0;  // of the vector's first word: its place in its row
        for (int64_t f = begin; f < end; f += Ops::W) {
            // The lanes that hold a row's word 0.
            uint32_t first_lanes = 0;
            for (int32_t lane = into_row == 0 ? 0 : length - into_row; lane < Ops::W; lane += length)
                first_lanes |= 1u << lane;
            const V out = words(cur + f - length, cur + f, cur + f + length, first_lanes);
            if (f + Ops::W <= end)
                Ops::store(next + f, out);
            else
                Ops::store_first(next + f, out, static_cast<int32_t>(end - f));
            into_row = static_cast<int32_t>((into_row + Ops::W) % length);
        }
    }

    // Rows y_first .. y_last of next from cur, whose ghosts are fresh. Row y's neighbours are rows
    // y - 1 and y + 1, row 0's above it the image of row 1. The rows whose neighbours have words
    // as many as their own (all but about three in 64) go in runs.
    PACKED_TARGET void rows(PackedBuffer next, const PackedWord* cur, int32_t y_first, int32_t y_last) const {
        int32_t y = y_first;
        while (y <= y_last) {
            const int32_t length = packed_row_words(y);
            if (y == 0 || packed_row_words(y - 1) != length || packed_row_words(y + 1) != length) {
                row(next, cur, y++);
                continue;
            }
            int32_t last = y;
            while (last < y_last && packed_row_words(last + 2) == length) ++last;
            rows_of_one_length(next, cur, y, last, length);
            y = last + 1;
        }
    }
};

}  // namespace
}  // namespace vexilant
