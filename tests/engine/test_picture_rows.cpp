// Rows of the whole picture, a band at a time, against the cells one by one.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/grid.h"
#include "engine/picture_rows.h"
#include "engine/worker_pool.h"

using namespace vexilant;

namespace {

// Every cell of the grid, top row first, read by cell_at.
std::vector<uint8_t> cells_one_by_one(const Grid& grid) {
    const int32_t n = grid.size();
    std::vector<uint8_t> cells(static_cast<size_t>(n) * n);
    for (int32_t row = 0; row < n; ++row)
        for (int32_t column = 0; column < n; ++column)
            cells[static_cast<size_t>(row) * n + column] = grid.cell_at(column, row);
    return cells;
}

// The picture put together from bands of `band` rows (the last fewer), each band read on its own.
std::vector<uint8_t> in_bands(const Grid& grid, int32_t band, WorkerPool* pool) {
    const int32_t n = grid.size();
    std::vector<uint8_t> picture(static_cast<size_t>(n) * n, 0xEE);
    for (int32_t first = 0; first < n; first += band)
        picture_rows(grid, first, std::min(band, n - first), picture.data() + static_cast<size_t>(first) * n,
                     pool);
    return picture;
}

}  // namespace

// Sizes around the tiles of 16 rows and the blocks of 64 distances (h = 63, 64); bands of one row, of a few
// rows (which cut tiles and the centre row anywhere), and the whole picture at once on threads.
TEST(PictureRows, EveryBandIsTheCellsOfItsRows) {
    WorkerPool pool(4);
    for (const int32_t n : {1, 3, 5, 31, 33, 35, 65, 97, 127, 129, 255, 1023}) {
        for (const bool mirror : {false, true}) {
            Grid grid;
            ASSERT_TRUE(grid.allocate(n));
            ASSERT_EQ(grid.set_rule("1357").fault, Fault::None);
            grid.set_mirror(mirror);
            grid.randomize(static_cast<uint64_t>(n) * 7 + mirror);
            grid.step(3);
            const std::vector<uint8_t> expected = cells_one_by_one(grid);
            for (const int32_t band : {1, 7, 17, n}) {
                EXPECT_EQ(in_bands(grid, band, nullptr), expected)
                    << n << (mirror ? "m" : "") << ", bands of " << band;
            }
            EXPECT_EQ(in_bands(grid, n, &pool), expected) << n << (mirror ? "m" : "") << ", on the pool";
        }
    }
}

TEST(PictureRows, WritesOnlyTheRowsAskedFor) {
    Grid grid;
    ASSERT_TRUE(grid.allocate(9));
    grid.invert();
    std::vector<uint8_t> out(3 * 9 + 1, 0xEE);
    picture_rows(grid, 2, 3, out.data());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), std::vector<uint8_t>(27, 1));
    EXPECT_EQ(out.back(), 0xEE);
    picture_rows(grid, 0, 0, out.data() + 27);
    EXPECT_EQ(out.back(), 0xEE) << "no rows asked for, none written";
    Grid empty;
    picture_rows(empty, 0, 1, out.data() + 27);
    EXPECT_EQ(out.back(), 0xEE) << "an empty grid has no rows";
}
