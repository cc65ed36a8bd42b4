// The tiled expansion against the plain cell-by-cell one: the same bytes, padding included.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/cell_picture.h"
#include "engine/image_expansion.h"
#include "support/expand_octant_reference.h"
#include "support/full_grid_reference.h"
#include "support/octant_fixture.h"

using namespace vexilant;

namespace {

// The image as both expansions leave it, from the same cells and the same earlier bytes (a
// pattern that differs per byte, so a padding byte written or a pixel left out shows).
void expect_same_bytes(const uint8_t* cells, int32_t n) {
    const size_t bytes = static_cast<size_t>(image_bytes(n, n));
    std::vector<uint8_t> expected(bytes), actual(bytes);
    for (size_t i = 0; i < bytes; ++i) expected[i] = actual[i] = static_cast<uint8_t>(0x40 + i % 61);
    expand_octant_reference(expected.data(), cells, n);
    expand_octant(actual.data(), cells, n);
    ASSERT_EQ(actual, expected) << "N " << n;
}

}  // namespace

// Every odd N up to 301 covers grids smaller than one tile, exactly one, and a few tiles with a
// partial last one.
TEST(ExpansionFast, SameBytesAsThePlainExpansion) {
    std::mt19937 random(1004);
    for (int32_t n = 1; n <= 301; n += 2) {
        OwnedOctant cells = make_octant(n);
        fill_random_octant(cells.get(), n, random);
        expect_same_bytes(cells.get(), n);
    }
}

TEST(ExpansionFast, SameBytesAtLargeSizes) {
    std::mt19937 random(4095);
    for (int32_t n : {1023, 1025, 2049, 4095}) {
        OwnedOctant cells = make_octant(n);
        fill_random_octant(cells.get(), n, random);
        expect_same_bytes(cells.get(), n);
    }
}
