// Tests of the screen surface: word layout, the write-back rectangle of every display mode, the
// colour blend.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <vector>

#include "tests/tools/tool_window.h"
#include "tools/screen_surface.h"

using namespace tool_test;

namespace {

class ScreenSurfaceTest : public testing::Test {
  protected:
    void TearDown() override { close_window(); }
};

// A colour made from the position, distinct for every pixel of the small fixtures.
RgbValue position_color(int32_t x, int32_t y) {
    return 0x100000 | (static_cast<uint32_t>(y) << 10) | static_cast<uint32_t>(x);
}

TEST_F(ScreenSurfaceTest, FramedAndUnframedLayout) {
    open_window(7, 5, 7);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) set_pixel(x, y, position_color(x, y));

    ScreenSurface framed = capture_client(app.main_window, true);
    ASSERT_NE(framed.pixels, nullptr);
    EXPECT_EQ(framed.width, 7);
    EXPECT_EQ(framed.height, 5);
    EXPECT_EQ(surface_stride(framed) * surface_rows(framed), 9 * 7);
    // Window (0, 0) at H * (W + 2) + 1, window (W - 1, H - 1) at 2W + 2.
    EXPECT_EQ(surface_index(framed, 0, 0), 5 * 9 + 1);
    EXPECT_EQ(surface_index(framed, 6, 4), 2 * 7 + 2);
    // Neighbours: +1 right, +Ws one row up on screen.
    EXPECT_EQ(surface_index(framed, 3, 2) + 1, surface_index(framed, 4, 2));
    EXPECT_EQ(surface_index(framed, 3, 2) + 9, surface_index(framed, 3, 1));
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            ASSERT_EQ(framed.pixels[surface_index(framed, x, y)] & SURFACE_COLOR_BITS, position_color(x, y))
                << x << "," << y;
    release_surface(&framed);
    EXPECT_EQ(framed.pixels, nullptr);

    ScreenSurface plain = capture_client(app.main_window, false);
    ASSERT_NE(plain.pixels, nullptr);
    EXPECT_EQ(surface_index(plain, 0, 0), 4 * 7);
    EXPECT_EQ(surface_index(plain, 6, 4), 6);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            ASSERT_EQ(plain.pixels[surface_index(plain, x, y)] & SURFACE_COLOR_BITS, position_color(x, y));
    release_surface(&plain);
}

TEST_F(ScreenSurfaceTest, NoCanvasCapturesNothing) {
    open_window(7, 5, 7);
    fill(WHITE);
    Canvas* kept = app.window_dc;
    app.window_dc = nullptr;
    ScreenSurface surface = capture_client(app.main_window, true);
    EXPECT_EQ(surface.pixels, nullptr);
    write_back_surface(surface, true);
    release_surface(&surface);
    app.window_dc = kept;
    EXPECT_EQ(pixel(3, 3), WHITE);
}

struct WriteBackCase {
    const char* name;
    bool fullscreen;
    int32_t width, height, n;
    DisplayMode mode;
    int32_t tiles_across, tiles_down, origin_x, origin_y, tile_extent;  // as the last painting left them
    bool whole_client;
    Rect expected;
};

// Every surface word is rewritten with its position's colour; exactly the expected rectangle must
// show those colours, each pixel at the place it came from, and the rest must stay grey.
TEST_F(ScreenSurfaceTest, WriteBackRectangleByDisplayMode) {
    // clang-format off
    const WriteBackCase cases[] = {
        {"window, picture square", false, 15, 25, 15, DISPLAY_WINDOW, 0, 0, 0, 0, 0, false, {0, 0, 15, 15}},
        {"window, whole client", false, 15, 25, 15, DISPLAY_WINDOW, 0, 0, 0, 0, 0, true, {0, 0, 15, 25}},
        // 100 x 60, N = 15: 6 x 4 tiles at (5, 0).
        {"tiled sheet", true, 100, 60, 15, DISPLAY_TILED, 6, 4, 5, 0, 15, false, {5, 0, 95, 60}},
        {"tiled sheet, whole client", true, 100, 60, 15, DISPLAY_TILED, 6, 4, 5, 0, 15, true, {5, 0, 95, 60}},
        {"stretched square", true, 100, 60, 15, DISPLAY_STRETCHED, 6, 4, 20, 0, 60, false, {20, 0, 80, 60}},
        // 25 x 20, N = 15: one tile fits, so the picture was stretched; the tile fields are stale.
        {"tiled fell back to stretched", true, 25, 20, 15, DISPLAY_TILED, 6, 4, 2, 0, 20, false, {2, 0, 22, 20}},
        {"tiled fell back, never tiled", true, 25, 20, 15, DISPLAY_TILED, 0, 0, 2, 0, 20, false, {2, 0, 22, 20}},
    };
    // clang-format on
    for (const WriteBackCase& c : cases) {
        for (bool framed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (framed ? ", framed" : ", unframed"));
            if (c.fullscreen)
                open_fullscreen(c.width, c.height, c.n, c.mode);
            else
                open_window(c.width, c.height, c.n);
            ASSERT_EQ(canvas()->width, c.width);
            ASSERT_EQ(canvas()->height, c.height);
            app.tiles_across = c.tiles_across;
            app.tiles_down = c.tiles_down;
            app.origin_x = c.origin_x;
            app.origin_y = c.origin_y;
            app.tile_extent = c.tile_extent;
            fill(0x808080);

            ScreenSurface surface = capture_client(app.main_window, framed);
            ASSERT_NE(surface.pixels, nullptr);
            for (int32_t y = 0; y < c.height; ++y)
                for (int32_t x = 0; x < c.width; ++x)
                    surface.pixels[surface_index(surface, x, y)] = position_color(x, y);
            write_back_surface(surface, c.whole_client);
            release_surface(&surface);

            for (int32_t y = 0; y < c.height; ++y) {
                for (int32_t x = 0; x < c.width; ++x) {
                    bool inside = x >= c.expected.left && x < c.expected.right && y >= c.expected.top &&
                                  y < c.expected.bottom;
                    ASSERT_EQ(pixel(x, y), inside ? position_color(x, y) : 0x808080u) << x << "," << y;
                }
            }
            close_window();
        }
    }
}

TEST(BlendColor, EndsClampsAndChannels) {
    struct Case {
        RgbValue from, to;
        int32_t t;
        RgbValue expected;
    };
    // clang-format off
    const Case cases[] = {
        {0x123456, 0xABCDEF, 0, 0x123456},
        {0x123456, 0xABCDEF, 255, 0xABCDEF},
        {0x123456, 0xABCDEF, -40, 0x123456},     // clamped to 0
        {0x123456, 0xABCDEF, 1000, 0xABCDEF},    // clamped to 255
        {0x000000, 0xFFFFFF, 128, 0x808080},
        // Channels apart: red 0x10 -> 0xF0, green 0x20 -> 0xE0, blue 0x30 -> 0xD0 at t = 100:
        // (16 * 155 + 240 * 100) / 255 = 103, (32 * 155 + 224 * 100) / 255 = 107,
        // (48 * 155 + 208 * 100) / 255 = 110.
        {0x102030, 0xF0E0D0, 100, 0x676B6E},
        // Truncation: (255 * 254 + 0 * 1) / 255 = 254 exactly, (0 * 254 + 255 * 1) / 255 = 1.
        {0xFF00FF, 0x00FF00, 1, 0xFE01FE},
        // The top bytes of the inputs do not reach the result.
        {0xFF000000, 0xFF000000, 77, 0x000000},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(blend_color(c.from, c.to, c.t), c.expected)
            << std::hex << c.from << " " << c.to << " " << c.t;
    for (int32_t t = -5; t <= 260; t += 5) EXPECT_EQ(blend_color(0x3C7A11, 0x3C7A11, t), 0x3C7A11u) << t;
}

}  // namespace
