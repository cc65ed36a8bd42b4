// The grown icon: its eight symmetries at every size, nearest-neighbour scaling, the SVG's rectangles.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "resources/icons/icon_picture.h"

namespace {

constexpr int32_t N = ICON_CELLS;

TEST(IconPicture, GrowsFromTheCentreInRingsOfColour) {
    const IconPicture picture = grow_icon_picture();
    EXPECT_EQ(picture.index[N / 2][N / 2], 1) << "the centre is reached first";
    int live = 0;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            live += picture.index[y][x] != 0;
            EXPECT_LE(picture.index[y][x], 15);
        }
    EXPECT_GT(live, N * N / 4);
    EXPECT_LT(live, N * N);
}

// Every size keeps the square's eight symmetries, shows every cell from 31 pixels up, and is
// the plain blow-up where the size is a multiple of 31.
TEST(IconPicture, ScalingKeepsTheSymmetriesAndEveryCell) {
    const IconPicture picture = grow_icon_picture();
    for (int32_t size : {16, 24, 31, 32, 48, 62, 64, 93, 128, 256, 512}) {
        const std::vector<uint8_t> pixels = scale_icon_picture(picture, size);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(size) * size);
        auto at = [&](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * size + x]; };
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x) {
                const uint8_t v = at(x, y);
                ASSERT_EQ(at(size - 1 - x, y), v) << size;
                ASSERT_EQ(at(x, size - 1 - y), v) << size;
                ASSERT_EQ(at(y, x), v) << size;
                if (size % N == 0) {
                    ASSERT_EQ(v, picture.index[y / (size / N)][x / (size / N)]) << size;
                }
            }
        if (size >= N) {
            // Cell (c, c) of the diagonal shows on the diagonal somewhere.
            for (int32_t c = 0; c < N; ++c) {
                bool shown = false;
                for (int32_t p = 0; p < size && !shown; ++p)
                    shown = (2 * p + 1) * N / (2 * size) == c && at(p, p) == picture.index[c][c];
                EXPECT_TRUE(shown) << "cell " << c << " at size " << size;
            }
        }
    }
}

// Painting the SVG's rectangles in order gives back the cells; no two coloured rectangles overlap,
// and merging makes far fewer rectangles than coloured cells.
TEST(IconPicture, SvgRectanglesPaintTheCellsExactly) {
    const IconPicture picture = grow_icon_picture();
    const std::string svg = icon_svg_text(picture);
    int painted[N][N];
    int times[N][N] = {};
    for (auto& row : painted)
        for (int& cell : row) cell = -1;
    int rectangles = 0;
    size_t at = 0;
    int coloured_cells = 0;
    while ((at = svg.find("<rect ", at)) != std::string::npos) {
        int x = 0, y = 0, width = 0, height = 0;
        unsigned color = 0;
        const char* text = svg.c_str() + at;
        if (std::sscanf(text, "<rect width=\"%d\" height=\"%d\" fill=\"#%x\"/>", &width, &height, &color) ==
            3) {
            EXPECT_EQ(rectangles, 0) << "the background comes first";
        } else {
            ASSERT_EQ(std::sscanf(text, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%x\"/>",
                                  &x, &y, &width, &height, &color),
                      5)
                << svg.substr(at, 80);
        }
        int index = -1;
        for (int i = 0; i < 16; ++i)
            if (icon_palette[i] == color) index = i;
        ASSERT_GE(index, 0) << std::hex << color;
        ASSERT_TRUE(x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= N && y + height <= N);
        for (int r = y; r < y + height; ++r)
            for (int c = x; c < x + width; ++c) {
                painted[r][c] = index;
                if (rectangles > 0) times[r][c] += 1;
            }
        ++rectangles;
        at += 6;
    }
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            EXPECT_EQ(painted[y][x], picture.index[y][x]) << x << "," << y;
            EXPECT_LE(times[y][x], 1) << x << "," << y;
            coloured_cells += picture.index[y][x] != 0;
        }
    EXPECT_LT(rectangles, coloured_cells / 2);
}

}  // namespace
