// The octant step against a plain full-grid computation, and its guarantees on both buffers.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/byte_grid.h"
#include "engine/generation_step.h"
#include "engine/octant_store.h"
#include "support/full_grid_reference.h"
#include "support/octant_fixture.h"

using namespace vexilant;

namespace {

// Fills the 16-entry table the step looks up by block sum: entry s is 1 when a cell whose 3 x 3
// block, itself included, holds s live cells is live next. "12359" sets entries 1, 2, 3, 5 and 9.
// The table may come in uninitialised, but counts must hold digits only, since each character is
// used unchecked as an index.
void make_rule(uint8_t* rule, const char* counts) {
    std::memset(rule, 0, 16);
    for (const char* c = counts; *c; ++c) rule[*c - '0'] = 1;
}

// Coordinates are offsets from the centre with 0 <= x <= y <= n / 2, so (0, 0) is the centre and
// (h, h) a corner. Only stored cells are read, never ghosts, and a set makes the comparison
// independent of order.
std::set<std::pair<int, int>> live_positions(const uint8_t* octant, int32_t n) {
    std::set<std::pair<int, int>> live;
    for (int32_t y = 0; y <= n / 2; ++y)
        for (int32_t x = 0; x <= y; ++x)
            if (octant[cell_index(x, y)]) live.insert({x, y});
    return live;
}

}  // namespace

TEST(GenerationStep, GrowthFromTheCentreSeed) {
    const int32_t n = 127;
    OwnedOctant cur = make_octant(n), next = make_octant(n);
    uint8_t rule[16];
    make_rule(rule, "12359");
    // Byte 4 is the stored centre, cell (0, 0).
    cur.get()[4] = 1;
    using Cells = std::set<std::pair<int, int>>;
    // Worked by hand: the lone seed gives sum 1 to its whole 3 x 3 block. In that block the centre
    // then sums to 9 and lives, (0, 1) to 6 and (1, 1) to 4 and die, while (0, 2), (1, 2) and (2,
    // 2) are born on 3, 2 and 1.
    const Cells expected[] = {
        {{0, 0}, {0, 1}, {1, 1}},
        {{0, 0}, {0, 2}, {1, 2}, {2, 2}},
        {{0, 0}, {0, 2}, {0, 3}, {1, 3}, {2, 2}, {2, 3}, {3, 3}},
    };
    for (const Cells& generation : expected) {
        step_octant(next.get(), cur.get(), n, rule, false);
        // The buffer just read becomes the next target, so from the second round on the step must
        // overwrite old cells, dead ones included.
        std::swap(cur, next);
        EXPECT_EQ(live_positions(cur.get(), n), generation);
    }
}

// Every N from 1 to 41 and a few large ones, random symmetric grids and random rules, with and
// without mirror mode, for several generations in a row: the same cells as the full grid.
TEST(GenerationStep, MatchesTheFullGridEverywhere) {
    std::mt19937 random(20261222);
    std::vector<int32_t> sizes;
    for (int32_t n = 1; n <= 41; n += 2) sizes.push_back(n);
    for (int32_t n : {127, 129, 255, 301}) sizes.push_back(n);
    for (int32_t n : sizes) {
        for (bool mirror : {false, true}) {
            OwnedOctant cur = make_octant(n), next = make_octant(n);
            fill_random_octant(cur.get(), n, random);
            for (int generation = 0; generation < 4; ++generation) {
                // Entries 10 to 15 stay 0, as a block of nine cells cannot sum past 9.
                uint8_t rule[16] = {};
                for (int s = 0; s <= 9; ++s) rule[s] = static_cast<uint8_t>(random() & 1);
                // The model restarts from the current octant each time, before the swap, so a
                // mismatch is reported in the generation that caused it.
                const FullGrid expected = reference_step(grid_from_octant(cur.get(), n), rule, mirror);
                step_octant(next.get(), cur.get(), n, rule, mirror);
                std::swap(cur, next);
                ASSERT_EQ(grid_from_octant(cur.get(), n).cells, expected.cells)
                    << "N " << n << " mirror " << mirror << " generation " << generation;
            }
        }
    }
}

TEST(GenerationStep, LeavesCurCellsAndNextGhostsAlone) {
    std::mt19937 random(7);
    for (int32_t n : {1, 3, 9, 63, 127}) {
        const int32_t size = octant_buffer_size(n);
        OwnedOctant cur = make_octant(n), next = make_octant(n);
        fill_random_octant(cur.get(), n, random);
        // Ghost and slack bytes of next hold a pattern the step must not touch.
        std::vector<bool> is_cell(size, false);
        for (int32_t y = 0; y <= n / 2; ++y)
            for (int32_t x = 0; x <= y; ++x) is_cell[cell_index(x, y)] = true;
        for (int32_t i = 0; i < size; ++i)
            if (!is_cell[i]) next.get()[i] = 0xA5;
        // Only the cells of cur are compared, because a step may write its ghosts.
        const std::vector<uint8_t> cells_before = octant_cells(cur.get(), n);
        uint8_t rule[16];
        make_rule(rule, "12359");
        step_octant(next.get(), cur.get(), n, rule, true);
        EXPECT_EQ(octant_cells(cur.get(), n), cells_before) << n;
        for (int32_t i = 0; i < size; ++i) {
            if (!is_cell[i]) {
                ASSERT_EQ(next.get()[i], 0xA5) << "N " << n << " byte " << i;
            }
        }
    }
}

TEST(GenerationStep, UniformGridsAtTheEdge) {
    const int32_t n = 9, h = 4;
    uint8_t rule9[16], rule0[16];
    make_rule(rule9, "9");
    make_rule(rule0, "0");
    for (bool mirror : {false, true}) {
        OwnedOctant cur = make_octant(n), next = make_octant(n);
        for (int32_t y = 0; y <= h; ++y)
            for (int32_t x = 0; x <= y; ++x) cur.get()[cell_index(x, y)] = 1;
        step_octant(next.get(), cur.get(), n, rule9, mirror);
        // With every cell live, an inner block sums to 9, but at y = 4 dead surroundings leave 6
        // on an edge and 4 in a corner. As x <= y, testing y alone finds the border.
        for (int32_t y = 0; y <= h; ++y)
            for (int32_t x = 0; x <= y; ++x)
                EXPECT_EQ(next.get()[cell_index(x, y)], (mirror || y < h) ? 1 : 0) << x << "," << y;

        OwnedOctant dead = make_octant(n), out = make_octant(n);
        step_octant(out.get(), dead.get(), n, rule0, mirror);
        for (uint8_t cell : octant_cells(out.get(), n)) EXPECT_EQ(cell, 1);
    }
}

TEST(GenerationStep, MirrorOffAfterOnSeesDeadSurroundingsAgain) {
    const int32_t n = 9, h = 4;
    uint8_t rule9[16];
    make_rule(rule9, "9");
    ByteGrid grid;
    grid.grid_size = n;
    grid.cur_cells = alloc_octant(n);
    grid.next_cells = alloc_octant(n);
    // These names stay on their buffers: the steps below go there and back without a swap.
    const OctantBuffer cur = grid.cur_cells, next = grid.next_cells;
    for (OctantBuffer b : {cur, next})
        for (int32_t y = 0; y <= h; ++y)
            for (int32_t x = 0; x <= y; ++x) b[cell_index(x, y)] = 1;
    grid.set_mirror(true);
    step_octant(next, cur, n, rule9, grid.mirror_mode);
    step_octant(cur, next, n, rule9, grid.mirror_mode);  // both buffers' outer ghosts written
    EXPECT_EQ(cur[cell_index(h, h)], 1);
    // Clearing is what makes the difference: mirror mode off goes through the outer-ghost clearing.
    grid.set_mirror(false);
    step_octant(next, cur, n, rule9, grid.mirror_mode);
    // The corner now sums to 4 and the edge cell (0, 4) to 6, while (0, 3) still has nine live
    // cells. Live ghosts left from mirror mode would raise the first two to 9.
    EXPECT_EQ(next[cell_index(h, h)], 0);
    EXPECT_EQ(next[cell_index(0, h)], 0);
    EXPECT_EQ(next[cell_index(0, h - 1)], 1);
}

TEST(GenerationStep, SingleCellGrid) {
    uint8_t rule[16];
    for (const char* counts : {"0", "1", "01", ""}) {
        make_rule(rule, counts);
        for (uint8_t start : {0, 1}) {
            OwnedOctant cur = make_octant(1), next = make_octant(1);
            cur.get()[4] = start;
            step_octant(next.get(), cur.get(), 1, rule, false);
            // The cell counts only itself, so its sum is start: under "1" a live cell stays live
            // and a dead one stays dead. Mirror mode must give the same.
            EXPECT_EQ(next.get()[4], rule[start]) << counts << " from " << int(start);
            step_octant(next.get(), cur.get(), 1, rule, true);
            EXPECT_EQ(next.get()[4], rule[start]) << "mirror: " << counts << " from " << int(start);
        }
    }
}
