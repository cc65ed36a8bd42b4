// The octant layout: indexes, sizes, regions, clearing and the exchange.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <vector>

#include "engine/byte_grid.h"
#include "engine/octant_store.h"
#include "support/octant_fixture.h"

using namespace vexilant;

TEST(OctantStore, CellIndexMatchesTheLayout) {
    struct Case {
        int32_t x, y, index;
    };
    // Row y holds y + 4 bytes, x from -1 to y + 2, and the rows start at y = -1. Rows -1, 0 and 1
    // take 3 + 4 + 5 = 12 bytes, so (0, 2) is at 12 + 1 = 13.
    const Case cases[] = {{-1, -1, 0}, {0, -1, 1}, {1, -1, 2}, {-1, 0, 3}, {0, 0, 4},  {0, 1, 8},
                          {1, 1, 9},   {0, 2, 13}, {2, 2, 15}, {0, 3, 19}, {-1, 1, 7}, {3, 1, 11}};
    for (const Case& c : cases) EXPECT_EQ(cell_index(c.x, c.y), c.index) << c.x << "," << c.y;
    // Consecutive rows of cells are three ghost bytes apart.
    for (int32_t y = 0; y < 200; ++y) EXPECT_EQ(cell_index(0, y + 1) - cell_index(y, y), 4);
}

TEST(OctantStore, BufferSizes) {
    struct Case {
        int32_t n, bytes;
    };
    // For 5, h is 2: cell_index(5, 3) is 24, and 24 + 1 + 7 gives 32.
    const Case cases[] = {{1, 19}, {3, 25}, {5, 32}, {9, 49}, {127, 2350}, {255, 8782}};
    for (const Case& c : cases) EXPECT_EQ(octant_buffer_size(c.n), c.bytes) << c.n;
    // The trailing row's last byte (h + 3, h + 1) plus 7 bytes of slack end the buffer.
    for (int32_t n = 1; n < 300; n += 2) {
        const int32_t h = n / 2;
        EXPECT_EQ(octant_buffer_size(n), cell_index(h + 3, h + 1) + 1 + 7) << n;
    }
}

TEST(OctantStore, AllocationIsZeroFilled) {
    OwnedOctant b = make_octant(127);
    ASSERT_NE(b, nullptr);
    // The loop covers ghosts and slack as well as cells.
    for (int32_t i = 0; i < octant_buffer_size(127); ++i) ASSERT_EQ(b.get()[i], 0) << i;
}

TEST(OctantStore, ClearOuterGhostsTouchesExactlyTheOuterRegion) {
    struct Case {
        int32_t n, first, last;
    };
    // The region runs from (h + 1, h) to (h + 1, h + 1): two ghosts ending row h, then h + 3 bytes
    // of row h + 1. For 3 that is 10 to 11 and 12 to 15; the last two bytes of row h + 1 and the
    // slack must keep their values.
    const Case cases[] = {{127, 2273, 2340}, {3, 10, 15}, {1, 5, 9}};
    for (const Case& c : cases) {
        const int32_t size = octant_buffer_size(c.n);
        OwnedOctant b = make_octant(c.n);
        std::vector<uint8_t> before(size);
        // The fill runs from 1 to 7, never 0, so a cleared byte can't pass for an untouched one.
        for (int32_t i = 0; i < size; ++i) before[i] = b.get()[i] = static_cast<uint8_t>(i % 7 + 1);
        clear_outer_ghosts(b.get(), c.n);
        for (int32_t i = 0; i < size; ++i) {
            if (i >= c.first && i <= c.last)
                EXPECT_EQ(b.get()[i], 0) << c.n << " byte " << i;
            else
                EXPECT_EQ(b.get()[i], before[i]) << c.n << " byte " << i;
        }
        EXPECT_EQ(c.last - c.first + 1, c.n / 2 + 5);
    }
}

TEST(OctantStore, ExchangeSwapsPointersOnly) {
    ByteGrid grid;
    grid.grid_size = 5;
    grid.cur_cells = alloc_octant(5);
    grid.next_cells = alloc_octant(5);
    const OctantBuffer cur = grid.cur_cells, next = grid.next_cells;
    // Byte 4 is cell (0, 0); marking one buffer shows whether contents move with the pointers.
    cur[4] = 1;
    grid.exchange_buffers();
    EXPECT_EQ(grid.cur_cells, next);
    EXPECT_EQ(grid.next_cells, cur);
    grid.exchange_buffers();
    EXPECT_EQ(grid.cur_cells, cur);
    EXPECT_EQ(grid.cur_cells[4], 1);
    EXPECT_EQ(grid.next_cells[4], 0);
}

TEST(OctantStore, UsableGridSizes) {
    for (int32_t n : {1, 3, 127, 255, MAX_GRID_SIZE}) EXPECT_TRUE(usable_grid_size(n)) << n;
    // Apart from 0 and 2 these are odd, so only their range can rule them out.
    for (int32_t n : {-1, -127, 0, 2, MAX_GRID_SIZE + 2, 2147483647}) EXPECT_FALSE(usable_grid_size(n)) << n;
}
