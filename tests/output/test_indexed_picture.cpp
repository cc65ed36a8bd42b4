// The few-colour picture's PNG (strips deflated apart, then joined) and BMP, read back by libpng
// and by the BMP layout.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "output/indexed_picture.h"

namespace {

// The picture encoded strip by strip, as the renderer's threads do it (here in reverse order, to
// show the strips do not depend on one another).
std::vector<uint8_t> encode(const IndexedPicture& picture) {
    std::vector<PngStrip> strips(static_cast<size_t>(png_strip_count(picture)));
    PngDeflater deflater;
    EXPECT_TRUE(png_deflater_init(&deflater));
    for (int32_t i = static_cast<int32_t>(strips.size()) - 1; i >= 0; --i)
        deflate_png_strip(picture, i, &deflater, &strips[static_cast<size_t>(i)]);
    png_deflater_end(&deflater);
    std::string error;
    std::vector<uint8_t> bytes = assemble_indexed_png(picture, strips, {}, &error);
    EXPECT_FALSE(bytes.empty()) << error;
    return bytes;
}

}  // namespace

// Every bit depth (2, 3, 16 and 200 colours), an odd width that leaves a part byte, and a height
// of several strips: libpng reads back each pixel's colour.
TEST(IndexedPicture, PngOfSeveralStripsReadsBackAtEveryDepth) {
    for (size_t colors : {2u, 3u, 16u, 200u}) {
        std::vector<RgbValue> palette;
        for (size_t k = 0; k < colors; ++k)  // distinct: the blue channel is k
            palette.push_back(static_cast<RgbValue>(((k * 37) & 0xFF) << 16 | ((k * 91) & 0xFF) << 8 | k));
        IndexedPicture picture;
        ASSERT_TRUE(alloc_indexed_picture(&picture, 1001, 700, palette));
        for (int32_t y = 0; y < picture.height; ++y)
            for (int32_t x = 0; x < picture.width; ++x)
                picture.pixels[static_cast<size_t>(y) * picture.width + x] =
                    static_cast<uint8_t>((x * 7 + y * 13 + (x * y) % 5) % colors);
        ASSERT_GT(png_strip_count(picture), 1) << "the test must join strips";

        const std::vector<uint8_t> png = encode(picture);
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
        ASSERT_EQ(image.width, 1001u);
        ASSERT_EQ(image.height, 700u);
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
        for (size_t i = 0; i < static_cast<size_t>(1001 * 700); ++i) {
            const RgbValue color = palette[picture.pixels[i]];
            const RgbValue read =
                (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
            ASSERT_EQ(read, color) << colors << " colours, pixel " << i;
        }
    }
}

// Scaling by 3 and the 8-bit BMP: rows bottom-up and padded, the palette as the colour table.
TEST(IndexedPicture, ScaledBmpHoldsTheBlownUpIndexes) {
    IndexedPicture picture;
    ASSERT_TRUE(alloc_indexed_picture(&picture, 3, 2, {0x112233, 0x445566, 0x778899}));
    const uint8_t indexes[6] = {0, 1, 2, 2, 1, 0};
    std::memcpy(picture.pixels.get(), indexes, 6);
    IndexedPicture scaled;
    ASSERT_TRUE(scale_indexed_picture(picture, 3, &scaled));
    ASSERT_EQ(scaled.width, 9);
    ASSERT_EQ(scaled.height, 6);
    const std::vector<uint8_t> bmp = indexed_bmp_bytes(scaled);
    const size_t offset = 14 + 40 + 3 * 4;
    ASSERT_EQ(bmp.size(), offset + 12 * 6);
    EXPECT_EQ(bmp[10], offset);
    EXPECT_EQ(bmp[28], 8);
    EXPECT_EQ(bmp[46], 3);  // colours used
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 54, bmp.begin() + 58),
              (std::vector<uint8_t>{0x33, 0x22, 0x11, 0}));
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            const uint8_t expected = x < 9 ? indexes[(y / 3) * 3 + x / 3] : 0;
            EXPECT_EQ(bmp[offset + (5 - y) * 12 + x], expected) << x << "," << y;
        }
}
