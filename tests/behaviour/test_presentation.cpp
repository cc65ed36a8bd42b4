// Where the picture lands on screen: the tile sheet, the stretched square and their fallbacks.
// SPDX-License-Identifier: MIT
#include <string>
#include <vector>

#include "behaviour/program_harness.h"

namespace {

// Edge of a tile in pixels for the default grid, at one pixel a cell. The tests that pass -s use
// their own width instead.
constexpr int32_t N = 127;
// No run here passes a rule, so this must stay equal to the program's default, or the grown
// pictures no longer match the screen.
const char* const RULE = "12359";

using Presentation = ProgramTest;

// Place of a tile on the 1920 x 1080 sheet, numbered in reading order with 15 tiles a row. Tile 17
// is column 2 of row 1: x = 7 + 254 = 261, y = 32 + 127 = 159. The right and bottom edges are
// exclusive. The origin and row length are fixed numbers, so the helper does not fit another
// screen or grid size.
Rect tile_rect(int index) {
    int32_t x = 7 + (index % 15) * N, y = 32 + (index / 15) * N;
    return {x, y, x + N, y + N};
}

}  // namespace

// 1920 x 1080, tiled: the start-up growth fills tiles 1 to 63 in reading order.
TEST_F(Presentation, TiledSheetOnFullHdScreen) {
    int code = run_vexilant(
        {"-f"}, {at_idle([] {
            EXPECT_EQ(app.tiles_across, 15);
            EXPECT_EQ(app.tiles_down, 8);
            EXPECT_EQ(app.tile_count, 120);
            EXPECT_EQ(app.origin_x, 7);
            EXPECT_EQ(app.origin_y, 32);
            EXPECT_EQ(app.tile_extent, N);
            // These two values are worked out by hand and check the helper itself, before the
            // picture checks below rely on it.
            EXPECT_EQ(tile_rect(17).left, 261);
            EXPECT_EQ(tile_rect(17).top, 159);
            // Tile 0 got the start-up picture, the single centre cell, expanded before the first paint.
            EXPECT_TRUE(canvas_shows(tile_rect(0).left, tile_rect(0).top, grown_picture(N, RULE, 0), N));
            EXPECT_TRUE(canvas_shows(261, 159, grown_picture(N, RULE, 17), N));
            EXPECT_TRUE(canvas_shows(tile_rect(63).left, tile_rect(63).top, grown_picture(N, RULE, 63), N));
            EXPECT_TRUE(canvas_all(tile_rect(64), 0x000000));    // not drawn yet
            EXPECT_TRUE(canvas_all({0, 0, 7, 1080}, 0x000000));  // margin
            end_program();
        })});
    EXPECT_EQ(code, 0);
}

TEST_F(Presentation, PaintInTiledModeLeavesOnlyTheCurrentTile) {
    // The paint is handled after this stage, and the next one waits until it is done. Tiles 0 and
    // 17 held pictures before it; painting blanks them and draws just the current tile, number 63,
    // at column 3 of row 4.
    int code = run_vexilant({"-f"}, {at_idle([] { post_message(WM_PAINT); }), at_idle([] {
                                         EXPECT_TRUE(canvas_all(tile_rect(17), 0x000000));
                                         EXPECT_TRUE(canvas_all(tile_rect(0), 0x000000));
                                         EXPECT_TRUE(canvas_shows(tile_rect(63).left, tile_rect(63).top,
                                                                  grown_picture(N, RULE, 63), N));
                                         end_program();
                                     })});
    EXPECT_EQ(code, 0);
}

// After the last tile the next generation goes to tile 0, and the rule bar is drawn again.
TEST_F(Presentation, WrapToTileZeroRedrawsTheRuleBar) {
    auto bar = std::make_shared<std::vector<uint32_t>>();
    auto read_bar = [] {
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < N; ++x) pixels.push_back(canvas_pixel(x, y));
        return pixels;
    };
    int code = run_vexilant({"-f"}, {at_idle([] { post_key('R'); }), at_idle([bar, read_bar] {
                                         *bar = read_bar();
                                         EXPECT_EQ((*bar)[0], 0x808080u);
                                         // The bar is painted over with a marker colour. Drawing
                                         // generations 64 to 119 must leave the marker alone, so
                                         // finding the old pixels again at the end proves a fresh
                                         // drawing of the bar.
                                         canvas_fill_rect(headless_canvas(), {0, 0, N, 16}, 0x123456);
                                         // The right click starts a burst of 120 generations.
                                         // Number 119 fills the last tile, 120 goes to tile 0, and
                                         // the burst ends at 183, when the program is idle again.
                                         post_click(false, 900, 900);
                                     }),
                                     when([] { return app.generation_total == 119.0; },
                                          [] {
                                              EXPECT_TRUE(canvas_all({0, 0, N, 16}, 0x123456));
                                          }),
                                     at_idle([bar, read_bar] {
                                         EXPECT_EQ(read_bar(), *bar);
                                         EXPECT_TRUE(canvas_shows(7, 32, grown_picture(N, RULE, 120), N));
                                         end_program();
                                     })});
    EXPECT_EQ(code, 0);
}

struct StretchCase {
    const char* name;
    int32_t screen_width, screen_height;
    std::vector<std::string> args;
    bool shift;  // Shift held at start: stretched mode chosen
    int32_t left, top, side;
};

class StretchedSquare : public ProgramTest, public testing::WithParamInterface<StretchCase> {};

// The first generation (a live 3 x 3 block in the centre), drawn right after fullscreen was entered.
TEST_P(StretchedSquare, IsCentredOnTheLongerSide) {
    const StretchCase& c = GetParam();
    // Screen size and Shift must be set before the program starts, because a start in fullscreen
    // picks its mode and layout from them.
    headless_set_screen_size(c.screen_width, c.screen_height);
    if (c.shift) headless_set_live_modifiers(MOD_SHIFT);
    int code = run_vexilant(
        c.args, {presented_when([] { return app.generation_total == 1.0; },
                                [c] {
                                    EXPECT_EQ(app.origin_x, c.left);
                                    EXPECT_EQ(app.origin_y, c.top);
                                    EXPECT_EQ(app.tile_extent, c.side);
                                    // Zero means that there is no sheet, also in the cases that
                                    // ask for tiles and fall back to the square.
                                    EXPECT_EQ(app.tile_count, 0);
                                    int32_t mid_x = c.left + c.side / 2, mid_y = c.top + c.side / 2;
                                    EXPECT_EQ(canvas_pixel(mid_x, mid_y), 0xFFFFFFu);
                                    // An eighth of the side is well outside the 3 x 3 block. In
                                    // Landscape a cell is 1080 / 127, about 8.5 pixels, so the
                                    // block ends about 13 pixels from the centre, while this pixel
                                    // is 135 away.
                                    EXPECT_EQ(canvas_pixel(mid_x - c.side / 8, mid_y), 0x000000u);
                                    EXPECT_EQ(canvas_pixel(c.left, c.top), 0x000000u);
                                    EXPECT_EQ(canvas_pixel(c.left + c.side - 1, c.top + c.side - 1),
                                              0x000000u);
                                    // The margins are black: empty rectangles pass when there is none.
                                    EXPECT_TRUE(canvas_all({0, 0, c.left, c.screen_height}, 0x000000));
                                    EXPECT_TRUE(canvas_all({0, 0, c.screen_width, c.top}, 0x000000));
                                    end_program();
                                })});
    EXPECT_EQ(code, 0);
}

// The side is the shorter edge of the screen and the rest is halved: (1920 - 1080) / 2 = 420. A
// grid of 1001 fits once each way, and a lone tile is replaced by the square. A grid of 127 does
// not fit into 100 columns at all, so it is shrunk to a side of 100 with (1080 - 100) / 2 = 490
// rows above.
INSTANTIATE_TEST_SUITE_P(
    Table, StretchedSquare,
    testing::Values(StretchCase{"Landscape", 1920, 1080, {"-f"}, true, 420, 0, 1080},
                    StretchCase{"Portrait", 1080, 1920, {"-f"}, true, 0, 420, 1080},
                    StretchCase{"SquareScreen", 1000, 1000, {"-f"}, true, 0, 0, 1000},
                    StretchCase{
                        "OneTileFallsBackFromTiled", 1920, 1080, {"-f", "-s", "1001"}, false, 420, 0, 1080},
                    StretchCase{"NarrowerThanTheGrid", 100, 1080, {"-f"}, false, 0, 490, 100}),
    [](const testing::TestParamInfo<StretchCase>& info) { return info.param.name; });

// Two tiles are enough for a sheet: 701 goes twice into 1920 and once into 1080. The origin is
// (1920 - 1402) / 2 = 259 and (1080 - 701) / 2 = 189, rounded down. Generation 1 belongs in the
// second tile, at x = 960.
TEST_F(Presentation, TwoTilesOfAWideGrid) {
    int code =
        run_vexilant({"-f", "-s", "701"},
                     {when([] { return app.generation_total == 1.0; },
                           [] {
                               EXPECT_EQ(app.tiles_across, 2);
                               EXPECT_EQ(app.tiles_down, 1);
                               EXPECT_EQ(app.tile_count, 2);
                               EXPECT_EQ(app.origin_x, 259);
                               EXPECT_EQ(app.origin_y, 189);
                               EXPECT_TRUE(canvas_shows(259 + 701, 189, grown_picture(701, RULE, 1), 701));
                               end_program();
                           })});
    EXPECT_EQ(code, 0);
}

// Window mode writes none of the layout fields: they keep the last fullscreen painting's values.
TEST_F(Presentation, WindowModeLeavesTheLayoutFields) {
    int code = run_vexilant(
        {"-f"}, {at_idle([] { post_key(VK_F11); }), at_idle([] { post_key(VK_SPACE); }), at_idle([] {
                     EXPECT_EQ(app.display_mode, DISPLAY_WINDOW);
                     EXPECT_EQ(app.origin_x, 7);
                     EXPECT_EQ(app.tile_count, 120);
                     // The tile counter is not one of the kept fields: it moves on from 63 with
                     // the generation drawn by the space key, although the picture now goes to 0,
                     // 0.
                     EXPECT_EQ(app.tile_index, 64);
                     EXPECT_TRUE(canvas_shows(0, 0, grown_picture(N, RULE, 64), N));
                     end_program();
                 })});
    EXPECT_EQ(code, 0);
}
