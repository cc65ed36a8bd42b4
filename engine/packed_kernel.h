// The packed step's sums, written once for every vector width: included by each code path's file
// (engine/packed_sums_*.cpp) with its own word-vector operations, compiled for its processor.
//
// For the words of row y the three rows' column sums are two bit planes, c0 = a ^ m ^ b and
// c1 = majority(a, m, b) (the column holds c0 + 2 c1 live cells). The block sum of cell x adds the
// column sums of x - 1, x and x + 1: the planes moved by one bit, the bit moved in from the
// neighbouring word, which comes from the vectors before and after (each vector's planes are made
// once). Full adders give the block sum as the bits s0 + 2 u0 + 4 u1 + 8 u2 (0 .. 9), and the rule
// is a tree of selections among its entries' all-zero or all-one words, or with few registers a
// sum of products of the sum's bits. Rows of one length (rows 64 k - 2 .. 64 k + 61 all have
// k + 1 words) are taken as one run of words, so that short rows fill the vectors too.
//
// Left of cell 0 lies its mirror image, cell 1 of the same row: word 0's lowest bit of each moved
// plane is its own bit 1. Loads reach from a vector before a run's first word to two vectors past
// its last: where the sums need those words they are the rows' own (cells and ghosts), elsewhere
// the buffer's slack or other rows, whose bits reach only the bits past a row's cells. Stores
// cover the words of the rows asked for only, the last vector storing the words that remain.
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

    // The rule's ten entries as all-zero or all-one vectors, and the differences of the pairs
    // the first selection picks from.
    V entry[10];
    V pair_difference[5];
    // With few vector registers (Ops::FEW_REGISTERS) the rule is a sum of products instead, its
    // terms picked: with t = u0 + 2 u1 + 4 u2 (u2 only where u0 = u1 = 0) it is
    // c0 ^ u0 c1 ^ u1 (c2 ^ u0 c3) ^ u2 c4, each c a function of s0 alone (0, all ones, s0 or not
    // s0: choice[pick[k]]). That is eight instructions where a tree of selections takes twelve
    // (three a selection), and leaves the registers to the sums.
    V choice[4];
    int32_t pick[5];

    PACKED_TARGET explicit PackedSums(const uint8_t* table) {
        if constexpr (Ops::FEW_REGISTERS) {
            // The pair of sums 2 t and 2 t + 1 as e(t) = ones ^ (with_s0 & s0), bit 0 and bit 1
            // of pair[t]; the terms are sums of those, whose bits pick from choice.
            int32_t pair[5];
            for (int t = 0; t < 5; ++t) {
                const int32_t even = table[2 * t] != 0, odd = table[2 * t + 1] != 0;
                pair[t] = even | (even ^ odd) << 1;
            }
            const int32_t term[5] = {pair[0], pair[1] ^ pair[0], pair[2] ^ pair[0],
                                     pair[3] ^ pair[2] ^ pair[1] ^ pair[0], pair[4] ^ pair[0]};
            for (int k = 0; k < 5; ++k) pick[k] = term[k];
            choice[0] = Ops::splat(0);
            choice[1] = Ops::splat(~PackedWord{0});
            choice[2] = choice[3] = choice[0];
        } else {
            for (int s = 0; s < 10; ++s) entry[s] = Ops::splat(table[s] ? ~PackedWord{0} : 0);
            for (int p = 0; p < 5; ++p) pair_difference[p] = Ops::bit_xor(entry[2 * p], entry[2 * p + 1]);
        }
    }

    // The column sums of the words at p .. p + W - 1 of the three rows, as two bit planes.
    struct Planes {
        V c0, c1;
    };
    PACKED_TARGET static inline Planes planes(const PackedWord* above, const PackedWord* row,
                                              const PackedWord* below) {
        const V a = Ops::load(above), m = Ops::load(row), b = Ops::load(below);
        return {Ops::xor3(a, m, b), Ops::majority(a, m, b)};
    }

    PACKED_TARGET inline V rule(V s0, V u0, V u1, V u2) {
        if constexpr (Ops::FEW_REGISTERS) {
            choice[2] = s0;
            choice[3] = Ops::bit_xor(s0, choice[1]);
            const V low = Ops::bit_xor(choice[pick[0]], Ops::bit_and(u0, choice[pick[1]]));
            const V twos = Ops::bit_xor(choice[pick[2]], Ops::bit_and(u0, choice[pick[3]]));
            return Ops::bit_xor(Ops::bit_xor(low, Ops::bit_and(u1, twos)), Ops::bit_and(u2, choice[pick[4]]));
        }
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

    // The new words of `here` from its planes and those of the vectors before and after it. Lanes
    // whose bit is set in first_lanes hold a row's word 0.
    PACKED_TARGET inline V new_words(const Planes& before, const Planes& here, const Planes& after,
                                     uint32_t first_lanes) {
        const V down0 = Ops::shift_down1(here.c0), down1 = Ops::shift_down1(here.c1);
        V left0 =
            Ops::bit_or(Ops::shift_up1(here.c0), Ops::shift_down63(Ops::lanes_left(before.c0, here.c0)));
        V left1 =
            Ops::bit_or(Ops::shift_up1(here.c1), Ops::shift_down63(Ops::lanes_left(before.c1, here.c1)));
        if (first_lanes != 0) {
            // x = -1 is the image of x = 1.
            left0 = Ops::first_bit_from(left0, down0, first_lanes);
            left1 = Ops::first_bit_from(left1, down1, first_lanes);
        }
        const V right0 = Ops::bit_or(down0, Ops::shift_up63(Ops::lanes_right(here.c0, after.c0)));
        const V right1 = Ops::bit_or(down1, Ops::shift_up63(Ops::lanes_right(here.c1, after.c1)));
        // Ones: s0 with the carry k1; twos: the three c1 planes and k1, as u0 + 2 u1 + 4 u2.
        const V s0 = Ops::xor3(left0, here.c0, right0);
        const V k1 = Ops::majority(left0, here.c0, right0);
        const V p0 = Ops::xor3(left1, here.c1, right1);
        const V p1 = Ops::majority(left1, here.c1, right1);
        const V u0 = Ops::bit_xor(p0, k1);
        const V q = Ops::bit_and(p0, k1);
        const V u1 = Ops::bit_xor(p1, q);
        const V u2 = Ops::bit_and(p1, q);
        return rule(s0, u0, u1, u2);
    }

    // `count` new words at out from the words at row and the same places above and below it, in
    // rows of `length` words (the words at row .. row + count - 1 start a row every `length`
    // words, the first at row). Each vector's planes are loaded once and handed on.
    PACKED_TARGET void run(PackedWord* out, const PackedWord* above, const PackedWord* row,
                           const PackedWord* below, int64_t count, int64_t length) {
        Planes before = planes(above - Ops::W, row - Ops::W, below - Ops::W);
        Planes here = planes(above, row, below);
        int64_t next_start = 0;  // where the next row starts
        for (int64_t i = 0; i < count; i += Ops::W) {
            const Planes after = planes(above + i + Ops::W, row + i + Ops::W, below + i + Ops::W);
            uint32_t first_lanes = 0;
            for (; next_start < i + Ops::W; next_start += length) first_lanes |= 1u << (next_start - i);
            const V words = new_words(before, here, after, first_lanes);
            if (i + Ops::W <= count)
                Ops::store(out + i, words);
            else
                Ops::store_first(out + i, words, static_cast<int32_t>(count - i));
            before = here;
            here = after;
        }
    }

    // Rows y_first .. y_last of next from cur, whose ghosts are fresh. Row y's neighbours are rows
    // y - 1 and y + 1 (row 0's above it is row -1, the image of row 1). A row whose neighbours
    // have as many words as it has (all but about three rows in 64) goes in a run with the rows
    // like it, whose neighbours above and below lie `length` words away, so the vectors are full
    // however short the rows; their ghost words are written too (the next refresh of the ghosts
    // sets the bits that count). Other rows go alone, their cell words only.
    PACKED_TARGET void rows(PackedBuffer next, const PackedWord* cur, int32_t y_first, int32_t y_last) {
        int32_t y = y_first;
        while (y <= y_last) {
            const int32_t length = packed_row_words(y);
            const int64_t at = packed_row_offset(y);
            if (packed_row_words(y - 1) != length || packed_row_words(y + 1) != length) {
                const int64_t cell_words = (static_cast<uint32_t>(y) >> 6) + 1;
                run(next + at, cur + packed_row_offset(y - 1), cur + at, cur + at + length, cell_words,
                    INT32_MAX);
                ++y;
                continue;
            }
            int32_t last = y;
            while (last < y_last && packed_row_words(last + 2) == length) ++last;
            run(next + at, cur + at - length, cur + at, cur + at + length, packed_row_offset(last + 1) - at,
                length);
            y = last + 1;
        }
    }
};

}  // namespace
}  // namespace vexilant
