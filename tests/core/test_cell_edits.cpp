// Inversion, centre toggle, random fill and duality on the octant.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <vector>

#include "core/app_state.h"
#include "core/viewer_step.h"
#include "engine/cell_edits.h"
#include "support/full_grid_reference.h"
#include "support/octant_fixture.h"

using namespace vexilant;

// Runs the in-place and buffer-to-buffer edits on hand-made octants, where x runs from 0 to y, y
// from 0 to h = n / 2, and byte 4 is the centre cell. Expected results come from applying an edit
// twice, from single marked cells, or from unfolding the octant into a full grid. The random fill
// also goes through the shared app state, so that test resets it before and after.
TEST(CellEdits, InvertAndCentreToggle) {
    const int32_t n = 9;
    OwnedOctant cells = make_octant(n);
    const int32_t size = octant_buffer_size(n);
    std::vector<uint8_t> ghosts(cells.get(), cells.get() + size);
    invert_cells(cells.get(), n);
    for (uint8_t c : octant_cells(cells.get(), n)) EXPECT_EQ(c, 1);
    invert_cells(cells.get(), n);
    for (uint8_t c : octant_cells(cells.get(), n)) EXPECT_EQ(c, 0);
    // Compares the whole buffer rather than the cells alone, so a pair of inversions has to give
    // back the ghost bytes too.
    EXPECT_EQ(std::vector<uint8_t>(cells.get(), cells.get() + size), ghosts);

    cells.get()[4] = 1;
    invert_center_cell(cells.get());
    for (uint8_t c : octant_cells(cells.get(), n)) EXPECT_EQ(c, 0);
    invert_center_cell(cells.get());
    EXPECT_EQ(cells.get()[4], 1);

    // With n = 1 the centre is the only cell, so both edits must act on the same byte.
    OwnedOctant one = make_octant(1);
    invert_cells(one.get(), 1);
    EXPECT_EQ(one.get()[4], 1);
    invert_center_cell(one.get());
    EXPECT_EQ(one.get()[4], 0);
}

TEST(CellEdits, DualityOfCentreCornersAndBorderMiddles) {
    const int32_t n = 11, h = 5;
    OwnedOctant cur = make_octant(n), dual = make_octant(n), back = make_octant(n);
    cur.get()[4] = 1;
    dual_cells(dual.get(), cur.get(), n);
    // With h = 5 the dual sends (x, y) to (h - y, h - x), so the centre (0, 0) lands on the corner
    // (5, 5) and nowhere else.
    for (int32_t y = 0; y <= h; ++y)
        for (int32_t x = 0; x <= y; ++x)
            EXPECT_EQ(dual.get()[cell_index(x, y)], (x == h && y == h) ? 1 : 0) << x << "," << y;
    dual_cells(back.get(), dual.get(), n);
    EXPECT_EQ(octant_cells(back.get(), n), octant_cells(cur.get(), n));

    OwnedOctant middles = make_octant(n), out = make_octant(n);
    // The border middle (0, 5) is its own image: (5 - 5, 5 - 0) is (0, 5) again.
    middles.get()[cell_index(0, h)] = 1;
    dual_cells(out.get(), middles.get(), n);
    EXPECT_EQ(octant_cells(out.get(), n), octant_cells(middles.get(), n));

    OwnedOctant one = make_octant(1), one_out = make_octant(1);
    one.get()[4] = 1;
    dual_cells(one_out.get(), one.get(), 1);
    EXPECT_EQ(one_out.get()[4], 1);
}

// On the full grid the dual takes (X, Y) from (h - |Y|, h - |X|).
TEST(CellEdits, DualityOnTheFullGrid) {
    std::mt19937 random(5);
    for (int32_t n : {3, 7, 21, 127}) {
        const int32_t h = n / 2;
        OwnedOctant src = make_octant(n), dst = make_octant(n);
        fill_random_octant(src.get(), n, random);
        dual_cells(dst.get(), src.get(), n);
        const FullGrid before = grid_from_octant(src.get(), n), after = grid_from_octant(dst.get(), n);
        // X and Y count from the centre. At n = 7, h = 3, the cell (-1, 2) must equal the earlier
        // (1, 2).
        for (int32_t Y = -h; Y <= h; ++Y)
            for (int32_t X = -h; X <= h; ++X)
                ASSERT_EQ(after.at(X, Y), before.at(h - abs32(Y), h - abs32(X))) << n;
    }
}

TEST(CellEdits, RandomFillSeedsOnceAndStaysSymmetric) {
    reset_app_state();
    const int32_t n = 63;
    OwnedOctant a = make_octant(n), b = make_octant(n);
    ASSERT_TRUE(app.seed_pending);
    randomize_cells(a.get(), n);
    EXPECT_FALSE(app.seed_pending);
    // The second fill continues the sequence: reseeding now would repeat the first fill.
    const std::vector<uint8_t> first = octant_cells(a.get(), n);
    randomize_cells(b.get(), n);
    EXPECT_NE(octant_cells(b.get(), n), first);
    int live = 0;
    for (uint8_t c : first) {
        EXPECT_LE(c, 1);
        live += c;
    }
    // Zeros alone or ones alone would pass the range check above, so the fill must hold both.
    EXPECT_GT(live, 0);
    EXPECT_LT(live, static_cast<int>(first.size()));
    reset_app_state();
}
