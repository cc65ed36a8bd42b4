// The cell picture's 48-byte header, its strides and the colour conversions.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/cell_image.h"
#include "engine/cell_picture.h"

using namespace vexilant;

// Creates the picture through app and checks what lands in its header, palette and pixel buffer,
// then the size arithmetic and colour helpers by themselves. Each row takes n bytes rounded up to
// a multiple of four, and the image size is that stride times the height. Tests that create a
// picture reset app around it.
TEST(CellImage, HeaderOf127MatchesTheFileBytes) {
    reset_app_state();
    ASSERT_TRUE(init_cell_image(127, 127, 0x000000, 0xFFFFFF));
    const uint8_t expected[48] = {0x28, 0, 0, 0, 0x7F, 0,    0, 0, 0x7F, 0, 0, 0, 0x01, 0,    0x08, 0,
                                  0,    0, 0, 0, 0x80, 0x3F, 0, 0, 0,    0, 0, 0, 0,    0,    0,    0,
                                  0x02, 0, 0, 0, 0,    0,    0, 0, 0,    0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    EXPECT_EQ(std::memcmp(app.image_info, expected, 48), 0);
    // Covers 127 rows of 128 bytes, so the padding byte that ends each row must be zero too.
    for (int32_t i = 0; i < 127 * 128; ++i) ASSERT_EQ(app.image_bits[i], 0);
    reset_app_state();
}

TEST(CellImage, StridesAndSizes) {
    struct Case {
        int32_t n, stride, bytes;
    };
    // For n = 129 the stride rounds up to 132, and 132 * 129 gives 17028 bytes.
    const Case cases[] = {{1, 4, 4}, {3, 4, 12}, {127, 128, 16256}, {129, 132, 17028}, {255, 256, 65280}};
    for (const Case& c : cases) {
        reset_app_state();
        EXPECT_EQ(image_stride(c.n), c.stride);
        ASSERT_TRUE(init_cell_image(c.n, c.n, 0x123456, 0x654321));
        EXPECT_EQ(app.image_info->bi_size_image, static_cast<uint32_t>(c.bytes));
        EXPECT_EQ(app.image_info->palette[0], 0x123456u);
        EXPECT_EQ(app.image_info->palette[1], 0x654321u);
    }
    // The largest grid's rows exceed what 32-bit signed arithmetic holds for N above 46,339.
    EXPECT_EQ(image_bytes(46341, 46341), 46344LL * 46341LL);
    reset_app_state();
}

TEST(CellImage, ColourConversions) {
    EXPECT_EQ(swap_red_blue(0x00123456), 0x00563412u);
    EXPECT_EQ(swap_red_blue(0x00563412), 0x00123456u);
    // The top byte is dropped, not carried over.
    EXPECT_EQ(swap_red_blue(0xFF123456), 0x00563412u);
    EXPECT_EQ(swap_red_blue(0x00FFFF00), 0x0000FFFFu);
    // Each channel keeps its low eight bits, so 0x112 counts as 0x12 and can't spill into the byte
    // above.
    EXPECT_EQ(pack_rgb(0x112, 0x34, 0x56), 0x00123456u);
    EXPECT_EQ(pack_rgb(0x56, 0x34, 0x12), swap_red_blue(0x00123456));
}
