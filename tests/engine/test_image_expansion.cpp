// The octant expanded into the bottom-up picture.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/cell_picture.h"
#include "engine/image_expansion.h"
#include "support/full_grid_reference.h"
#include "support/octant_fixture.h"

using namespace vexilant;

namespace {

// Builds small octants by hand or at random, expands them into a byte picture and compares its
// pixels with expected values. The helper takes the buffer size from image_bytes and fills it with
// a chosen byte first, so a test can tell written pixels from padding left alone. Pixel (r, c)
// lies at r * stride + c and shows cell (c - h, r - h), with h = n / 2.
std::vector<uint8_t> expand(const uint8_t* cells, int32_t n, uint8_t fill = 0) {
    std::vector<uint8_t> image(static_cast<size_t>(image_bytes(n, n)), fill);
    expand_octant(image.data(), cells, n);
    return image;
}

}  // namespace

TEST(ImageExpansion, SeedAt127) {
    OwnedOctant cells = make_octant(127);
    // Byte 4 of the octant is cell (0, 0), the centre, so with h = 63 it lands on row 63, column
    // 63.
    cells.get()[4] = 1;
    const std::vector<uint8_t> image = expand(cells.get(), 127);
    ASSERT_EQ(image_stride(127), 128);
    for (int32_t r = 0; r < 127; ++r)
        for (int32_t c = 0; c < 127; ++c) ASSERT_EQ(image[r * 128 + c], (r == 63 && c == 63) ? 1 : 0);
}

TEST(ImageExpansion, FiveByFiveExample) {
    OwnedOctant cells = make_octant(5);
    // Pairs are x, y with 0 <= x <= y, and each stands for its mirror images too: (0, 2) lights
    // the middle of the four edges, (2, 2) the four corners, (0, 0) a single pixel.
    const int32_t live[][2] = {{0, 0}, {1, 1}, {0, 2}, {2, 2}};
    for (const auto& p : live) cells.get()[cell_index(p[0], p[1])] = 1;
    const std::vector<uint8_t> image = expand(cells.get(), 5);
    const uint8_t expected[5][5] = {
        {1, 0, 1, 0, 1}, {0, 1, 0, 1, 0}, {1, 0, 1, 0, 1}, {0, 1, 0, 1, 0}, {1, 0, 1, 0, 1}};
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t c = 0; c < 5; ++c) EXPECT_EQ(image[r * 8 + c], expected[r][c]) << r << "," << c;
}

TEST(ImageExpansion, SmallestGrids) {
    OwnedOctant one = make_octant(1);
    one.get()[4] = 1;
    std::vector<uint8_t> image = expand(one.get(), 1, 7);
    EXPECT_EQ(image, (std::vector<uint8_t>{1, 7, 7, 7}));  // padding is never written

    OwnedOctant three = make_octant(3);
    three.get()[cell_index(1, 1)] = 1;
    image = expand(three.get(), 3, 7);
    EXPECT_EQ(image, (std::vector<uint8_t>{1, 0, 1, 7, 0, 0, 0, 7, 1, 0, 1, 7}));
}

// Every pixel shows its cell, the lower rows repeat the upper ones with their padding, and a
// second expansion gives the same bytes.
TEST(ImageExpansion, MatchesTheFullGridAndIsSymmetric) {
    std::mt19937 random(99);
    for (int32_t n : {1, 3, 5, 7, 9, 11, 13, 31, 33, 127, 129}) {
        OwnedOctant cells = make_octant(n);
        fill_random_octant(cells.get(), n, random);
        const FullGrid grid = grid_from_octant(cells.get(), n);
        const int32_t h = n / 2, s = image_stride(n);
        // A pixel left unwritten would keep 0x5A, which cannot pass for the 0 or 1 of a cell.
        std::vector<uint8_t> image = expand(cells.get(), n, 0x5A);
        for (int32_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < n; ++c) ASSERT_EQ(image[r * s + c], grid.at(c - h, r - h)) << n;
        for (int32_t k = 1; k <= h; ++k) {
            ASSERT_EQ(std::memcmp(&image[(h - k) * s], &image[(h + k) * s], s), 0) << n << " row " << k;
            for (int32_t r = 0; r < n; ++r) ASSERT_EQ(image[r * s + h - k], image[r * s + h + k]);
        }
        // Starting from the finished picture instead of the fill would expose an expansion that
        // adds to old pixels rather than overwriting them.
        std::vector<uint8_t> again = image;
        expand_octant(again.data(), cells.get(), n);
        EXPECT_EQ(again, image);
    }
}
