// Tests of the gradient flood fill: the F/L key and its guards, layers and their colours, the nine
// seeds, and wave fronts wider than the first queue.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/tools/tool_window.h"
#include "tools/flood_fill.h"

using namespace tool_test;

namespace {

constexpr RgbValue RED = 0xFF0000;

class FloodFillTest : public testing::Test {
  protected:
    void TearDown() override { close_window(); }
};

// A framed W x H surface of one colour inside the FRAME_MARKER ring, as the fill prepares it.
std::vector<uint32_t> framed_surface(int32_t width, int32_t height, uint32_t color) {
    std::vector<uint32_t> words(static_cast<size_t>(width + 2) * (height + 2),
                                static_cast<uint32_t>(FRAME_MARKER));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            words[static_cast<size_t>(height - y) * (width + 2) + x + 1] = color;
    return words;
}

int32_t mark_at(const std::vector<uint32_t>& words, int32_t width, int32_t height, int32_t x, int32_t y) {
    return static_cast<int32_t>(words[static_cast<size_t>(height - y) * (width + 2) + x + 1]);
}

TEST_F(FloodFillTest, IsolatedPixelIsOneLayerAndGetsTheFarColour) {
    open_window(7, 7, 7);
    fill(BLACK);
    set_pixel(3, 3, WHITE);
    set_pixel(4, 4, WHITE);  // touches only at a corner: another region without Caps Lock
    app.fill_color = 0x00FF00;
    app.fill_color2 = RED;
    flood_fill_key(app.main_window, take_key('F', 0, {3, 3}));
    EXPECT_EQ(art(0, 0, 7, 7), (std::vector<std::string>{
                                   "BBBBBBB",
                                   "BBBBBBB",
                                   "BBBBBBB",
                                   "BBBRBBB",
                                   "BBBBWBB",
                                   "BBBBBBB",
                                   "BBBBBBB",
                               }));
    EXPECT_TRUE(app.tool_busy);

    std::vector<uint32_t> words = framed_surface(3, 3, 0x123456);
    words[static_cast<size_t>(3 - 0) * 5 + 0 + 1] = 0x000000;  // (0, 0) differs from its neighbours
    Point seed = {0, 0};
    EXPECT_EQ(flood_distances(words.data(), 3, 3, &seed, 1, false), 1);
    EXPECT_EQ(mark_at(words, 3, 3, 0, 0), -1);
    EXPECT_EQ(mark_at(words, 3, 3, 1, 0), 0x123456);
}

// A grey region walled by black: each of these keys paints all of it in one colour.
TEST_F(FloodFillTest, OneColourFills) {
    struct Case {
        const char* name;
        uint32_t key;
        uint32_t modifiers;
        RgbValue fill_color, fill_color2;
        char expected;
    };
    const Case cases[] = {
        {"L", 'L', 0, 0x00FF00, 0x0000FF, 'W'},
        {"Ctrl+L", 'L', MOD_CONTROL, 0x00FF00, 0x0000FF, 'B'},
        {"F, equal colours", 'F', 0, RED, RED, 'R'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_window(6, 6, 6);
        draw(0, 0, {"gggBWW", "ggBWWW", "gBWgWW", "BWWWWW", "WWWWgg", "WWWggg"});
        app.fill_color = c.fill_color;
        app.fill_color2 = c.fill_color2;
        flood_fill_key(app.main_window, take_key(c.key, c.modifiers, {0, 0}));
        std::string x(3, c.expected);
        EXPECT_EQ(art(0, 0, 6, 6), (std::vector<std::string>{
                                       x + "BWW",
                                       x.substr(0, 2) + "BWWW",
                                       x.substr(0, 1) + "BWgWW",
                                       "BWWWWW",
                                       "WWWWgg",
                                       "WWWggg",
                                   }));
        close_window();
    }
}

// The fill never leaves the client area: two black pixels on the same client edge, apart inside
// the area, are two regions, with and without diagonal steps, on each of the four edges.
TEST_F(FloodFillTest, FillStaysInsideTheClientArea) {
    struct Case {
        const char* name;
        Point start, other;
    };
    const Case cases[] = {
        {"left edge", {0, 1}, {0, 3}},
        {"right edge", {4, 1}, {4, 3}},
        {"top edge", {1, 0}, {3, 0}},
        {"bottom edge", {1, 4}, {3, 4}},
    };
    for (const Case& c : cases) {
        for (uint32_t caps : {0u, MOD_CAPS_LOCK}) {
            SCOPED_TRACE(std::string(c.name) + (caps ? ", 8 directions" : ", 4 directions"));
            open_window(5, 5, 5);
            fill(WHITE);
            set_pixel(c.start.x, c.start.y, BLACK);
            set_pixel(c.other.x, c.other.y, BLACK);
            flood_fill_key(app.main_window, take_key('L', caps, c.start));
            for (int32_t y = 0; y < 5; ++y) {
                for (int32_t x = 0; x < 5; ++x) {
                    ASSERT_EQ(pixel(x, y), x == c.other.x && y == c.other.y ? BLACK : WHITE) << x << "," << y;
                }
            }
            close_window();
        }
    }
}

// The seed rules of flood_distances on a 3 x 3 surface: 'T' and 'o' are two colours; in the
// expected marks a digit d is the word -d (layer d - 1) and '.' a word left as it was.
TEST_F(FloodFillTest, SeedRules) {
    constexpr uint32_t T = 0x0000AA, O = 0x00BB00;
    struct Case {
        const char* name;
        std::vector<std::string> picture;
        std::vector<Point> seeds;
        std::vector<std::string> marks;
        int32_t layers;
    };
    const Case cases[] = {
        // Seeds just outside each side of the area are skipped; were one taken, it would reach
        // the T next to it.
        {"x = W is outside", {"Too", "ooT", "ooo"}, {{0, 0}, {3, 1}}, {"1..", "...", "..."}, 1},
        {"x = -1 is outside", {"ooT", "Too", "ooo"}, {{2, 0}, {-1, 1}}, {"..1", "...", "..."}, 1},
        {"y = H is outside", {"Too", "ooo", "oTo"}, {{0, 0}, {1, 3}}, {"1..", "...", "..."}, 1},
        {"y = -1 is outside", {"oTo", "ooo", "Too"}, {{0, 2}, {1, -1}}, {"...", "...", "1.."}, 1},
        {"no seed inside",
         {"TTT", "TTT", "TTT"},
         {{3, 0}, {-1, 2}, {0, 3}, {0, -1}},
         {"...", "...", "..."},
         0},
        // The first seed inside the area fixes the colour spread through.
        {"first seed inside fixes the colour",
         {"TTo", "ooo", "ooT"},
         {{-1, 0}, {1, 1}},
         {"..3", "212", "32."},
         3},
        // A later seed starts at layer 0 whatever its colour and spreads into the target colour.
        {"later seed of another colour", {"Too", "ooo", "oTT"}, {{0, 0}, {1, 1}}, {"1..", ".1.", ".23"}, 3},
        {"coinciding seeds", {"TTT", "ooo", "ooo"}, {{1, 0}, {1, 0}}, {"212", "...", "..."}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> words = framed_surface(3, 3, 0);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 3; ++x)
                words[static_cast<size_t>(3 - y) * 5 + x + 1] = c.picture[y][x] == 'T' ? T : O;
        const std::vector<uint32_t> before = words;
        EXPECT_EQ(
            flood_distances(words.data(), 3, 3, c.seeds.data(), static_cast<int32_t>(c.seeds.size()), false),
            c.layers);
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < 3; ++x) {
                char m = c.marks[y][x];
                uint32_t expected = m == '.' ? before[static_cast<size_t>(3 - y) * 5 + x + 1]
                                             : static_cast<uint32_t>(-(m - '0'));
                EXPECT_EQ(static_cast<uint32_t>(mark_at(words, 3, 3, x, y)), expected) << x << "," << y;
            }
        }
        // The ring keeps its marker everywhere.
        for (size_t i = 0; i < words.size(); ++i) {
            size_t row = i / 5, col = i % 5;
            if (row == 0 || row == 4 || col == 0 || col == 4) {
                ASSERT_EQ(words[i], static_cast<uint32_t>(FRAME_MARKER)) << i;
            }
        }
    }
}

TEST_F(FloodFillTest, CtrlFActsOnlyOnWhite) {
    open_window(5, 5, 5);
    draw(0, 0, {"WWWWW", "WWWWW", "ggggg", "ggggg", "ggggg"});
    app.fill_color = app.fill_color2 = RED;
    std::vector<uint32_t> before = snapshot();

    flood_fill_key(app.main_window, take_key('F', MOD_CONTROL, {2, 3}));
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(app.tool_busy);

    // Outside the client area no pixel can be read, so none is white; not even the mirror images
    // inside are filled.
    flood_fill_key(app.main_window, take_key('F', MOD_CONTROL | MOD_SHIFT, {-3, 1}));
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(app.tool_busy);

    flood_fill_key(app.main_window, take_key('F', MOD_CONTROL, {2, 1}));
    EXPECT_TRUE(app.tool_busy);
    EXPECT_EQ(art(0, 0, 5, 3), (std::vector<std::string>{"RRRRR", "RRRRR", "ggggg"}));
}

TEST_F(FloodFillTest, RuleBarGuardAndPictureOnlyWriteBack) {
    // N = 9 picture with a 5-pixel strip below it, all white: one region across both.
    open_window(9, 14, 9);
    fill(WHITE);
    app.fill_color = app.fill_color2 = RED;
    app.rulebar_visible = true;
    std::vector<uint32_t> before = snapshot();

    for (int32_t y : {9, 13}) {
        flood_fill_key(app.main_window, take_key('F', 0, {4, y}));
        flood_fill_key(app.main_window, take_key('L', MOD_CONTROL, {4, y}));
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(app.tool_busy);

    flood_fill_key(app.main_window, take_key('F', 0, {4, 8}));
    EXPECT_TRUE(app.tool_busy);
    for (int32_t y = 0; y < 14; ++y)
        for (int32_t x = 0; x < 9; ++x) ASSERT_EQ(pixel(x, y), y < 9 ? RED : WHITE) << x << "," << y;
}

// The rule-bar test applies only in window mode with the bar shown: with the bar hidden the key
// acts (the point lies outside the N x N client area, so nothing changes, but tool_busy is set),
// and in fullscreen a point at y >= grid_size is an ordinary point of the picture.
TEST_F(FloodFillTest, RuleBarGuardOnlyInWindowModeWithTheBarShown) {
    open_window(9, 9, 9);
    fill(WHITE);
    app.rulebar_visible = false;
    std::vector<uint32_t> before = snapshot();
    flood_fill_key(app.main_window, take_key('L', MOD_CONTROL, {4, 9}));
    EXPECT_TRUE(app.tool_busy);
    EXPECT_EQ(snapshot(), before);
    close_window();

    for (DisplayMode mode : {DISPLAY_TILED, DISPLAY_STRETCHED}) {
        SCOPED_TRACE(mode == DISPLAY_TILED ? "tiled" : "stretched");
        // 40 x 20 with N = 9: 4 x 2 tiles at (2, 1); stretched, the square of 20 at (10, 0).
        open_fullscreen(40, 20, 9, mode);
        app.tiles_across = 4;
        app.tiles_down = 2;
        app.origin_x = mode == DISPLAY_TILED ? 2 : 10;
        app.origin_y = mode == DISPLAY_TILED ? 1 : 0;
        app.tile_extent = mode == DISPLAY_TILED ? 9 : 20;
        app.rulebar_visible = true;
        fill(WHITE);
        flood_fill_key(app.main_window, take_key('L', MOD_CONTROL, {15, 12}));
        EXPECT_TRUE(app.tool_busy);
        EXPECT_EQ(pixel(15, 12), BLACK);
        EXPECT_EQ(pixel(app.origin_x, app.origin_y), BLACK);
        EXPECT_EQ(pixel(0, 0), WHITE);  // margin: changed in the surface only
        close_window();
    }
}

TEST_F(FloodFillTest, DiagonalOutlineHoldsUnlessCapsLock) {
    const std::vector<std::string> outline = {"WWWWWWB", "WWWWWBW", "WWWWBWW", "WWWBWWW",
                                              "WWBWWWW", "WBWWWWW", "BWWWWWW"};
    for (bool caps : {false, true}) {
        SCOPED_TRACE(caps ? "Caps Lock on" : "Caps Lock off");
        open_window(7, 7, 7);
        draw(0, 0, outline);
        app.fill_color = app.fill_color2 = RED;
        flood_fill_key(app.main_window, take_key('F', caps ? MOD_CAPS_LOCK : 0, {0, 0}));
        char beyond = caps ? 'R' : 'W';
        std::vector<std::string> expected = outline;
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 7; ++x)
                if (expected[y][x] == 'W') expected[y][x] = x + y < 6 ? 'R' : beyond;
        EXPECT_EQ(art(0, 0, 7, 7), expected);
        close_window();
    }
}

// On an open area the layer is the breadth-first distance: diamonds with four steps, squares with
// eight.
TEST_F(FloodFillTest, LayersFormDiamondsAndSquares) {
    for (bool diagonal : {false, true}) {
        SCOPED_TRACE(diagonal ? "8 directions" : "4 directions");
        std::vector<uint32_t> words = framed_surface(9, 7, WHITE);
        Point seed = {3, 2};
        int32_t layers = flood_distances(words.data(), 9, 7, &seed, 1, diagonal);
        int32_t deepest = 0;
        for (int32_t y = 0; y < 7; ++y) {
            for (int32_t x = 0; x < 9; ++x) {
                int32_t dx = std::abs(x - 3), dy = std::abs(y - 2);
                int32_t layer = diagonal ? std::max(dx, dy) : dx + dy;
                deepest = std::max(deepest, layer);
                ASSERT_EQ(mark_at(words, 9, 7, x, y), -(layer + 1)) << x << "," << y;
            }
        }
        EXPECT_EQ(layers, deepest + 1);
        EXPECT_EQ(layers, diagonal ? 6 : 10);
        // The ring is untouched.
        EXPECT_EQ(words[0], static_cast<uint32_t>(FRAME_MARKER));
        EXPECT_EQ(words.back(), static_cast<uint32_t>(FRAME_MARKER));
    }
}

TEST_F(FloodFillTest, LayerColoursRunToTheFarColour) {
    open_window(7, 3, 7);
    fill(BLACK);
    draw(1, 1, {"WWWWW"});
    app.fill_color = 0x0000FF;
    app.fill_color2 = RED;
    flood_fill_key(app.main_window, take_key('F', 0, {1, 1}));
    // R = 5; layer k gets t = 255 * (k + 1) / 5: the seed is not the near colour, the end is the far.
    const RgbValue expected[] = {0x3300CC, 0x660099, 0x990066, 0xCC0033, 0xFF0000};
    for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(pixel(1 + k, 1), expected[k]) << k;
    EXPECT_EQ(pixel(0, 1), BLACK);
    EXPECT_EQ(pixel(6, 1), BLACK);
}

// A window or fullscreen picture of grid size n, with the layout fields the display keeps for it.
struct Layout {
    bool fullscreen;
    int32_t width, height, n;
    DisplayMode mode;
    int32_t tiles_across, tiles_down, origin_x, origin_y, tile_extent;
};

void open_layout(const Layout& layout) {
    if (layout.fullscreen)
        open_fullscreen(layout.width, layout.height, layout.n, layout.mode);
    else
        open_window(layout.width, layout.height, layout.n);
    app.tiles_across = layout.tiles_across;
    app.tiles_down = layout.tiles_down;
    app.origin_x = layout.origin_x;
    app.origin_y = layout.origin_y;
    app.tile_extent = layout.tile_extent;
}

// A 15 x 15 window: centre (7, 7).
constexpr Layout WINDOW = {false, 15, 15, 15, DISPLAY_WINDOW, 0, 0, 0, 0, 0};
// 25 x 20 holds one tile of 15 only, so the picture is the square of 20 at (2, 0): centre (12, 10),
// whatever the stale tile fields say.
constexpr Layout TILED_FELL_BACK = {true, 25, 20, 15, DISPLAY_TILED, 6, 4, 2, 0, 20};

TEST_F(FloodFillTest, SeedsAndCentres) {
    struct Case {
        const char* name;
        Layout layout;
        Point point;
        Point expected[9];
    };
    // clang-format off
    const Case cases[] = {
        // dx 3, dy 4.
        {"window", WINDOW, {10, 3},
         {{10, 3}, {11, 10}, {3, 10}, {11, 4}, {3, 4}, {10, 11}, {4, 11}, {10, 3}, {4, 3}}},
        // 6 x 4 tiles at (5, 0); the point lies in tile column 1, row 2: centre (27, 37).
        {"tiled, tile under the point", {true, 100, 60, 15, DISPLAY_TILED, 6, 4, 5, 0, 15}, {27, 40},
         {{27, 40}, {30, 37}, {24, 37}, {30, 37}, {24, 37}, {27, 40}, {27, 40}, {27, 34}, {27, 34}}},
        // Left of the first tile: (2 - 5) / 15 truncates to 0, so the first column's centre (12, 7).
        {"tiled, left margin", {true, 100, 60, 15, DISPLAY_TILED, 6, 4, 5, 0, 15}, {2, 5},
         {{2, 5}, {14, 17}, {10, 17}, {14, -3}, {10, -3}, {22, 9}, {2, 9}, {22, 5}, {2, 5}}},
        // Square of 60 at (20, 0): centre (50, 30).
        {"stretched", {true, 100, 60, 15, DISPLAY_STRETCHED, 6, 4, 20, 0, 60}, {60, 35},
         {{60, 35}, {55, 40}, {45, 40}, {55, 20}, {45, 20}, {60, 35}, {40, 35}, {60, 25}, {40, 25}}},
        // An odd side: square of 61 at (19, 0), centre (19 + 61 / 2, 61 / 2) = (49, 30); dx 11, dy 5.
        {"stretched, odd side", {true, 100, 61, 15, DISPLAY_STRETCHED, 6, 4, 19, 0, 61}, {60, 35},
         {{60, 35}, {54, 41}, {44, 41}, {54, 19}, {44, 19}, {60, 35}, {38, 35}, {60, 25}, {38, 25}}},
        // Centre (12, 10).
        {"tiled fell back to stretched", TILED_FELL_BACK, {20, 4},
         {{20, 4}, {18, 18}, {6, 18}, {18, 2}, {6, 2}, {20, 16}, {4, 16}, {20, 4}, {4, 4}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_layout(c.layout);

        Point seeds[9];
        ASSERT_EQ(flood_seeds(app.main_window, c.point.x, c.point.y, true, seeds), 9);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(seeds[i].x, c.expected[i].x) << "seed " << i;
            EXPECT_EQ(seeds[i].y, c.expected[i].y) << "seed " << i;
        }
        ASSERT_EQ(flood_seeds(app.main_window, c.point.x, c.point.y, false, seeds), 1);
        EXPECT_EQ(seeds[0].x, c.point.x);
        EXPECT_EQ(seeds[0].y, c.point.y);
        close_window();
    }
}

// Shift+F: isolated white pixels at the point's eight images are each a seed of layer 0 (R = 1), so
// all of them, and only them, show the far colour, also where tiled fullscreen fell back to the
// stretched square.
TEST_F(FloodFillTest, ShiftFillsTheMirrorImages) {
    struct Case {
        const char* name;
        Layout layout;
        Point point;
    };
    const Case cases[] = {
        {"window", WINDOW, {10, 3}},
        {"tiled fell back to stretched", TILED_FELL_BACK, {20, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_layout(c.layout);
        const Layout& layout = c.layout;
        fill(BLACK);
        Point seeds[9];
        flood_seeds(app.main_window, c.point.x, c.point.y, true, seeds);
        for (const Point& s : seeds) set_pixel(s.x, s.y, WHITE);
        set_pixel(layout.origin_x, layout.origin_y, WHITE);  // white, but no image of the point
        app.fill_color = 0x00FF00;
        app.fill_color2 = RED;
        flood_fill_key(app.main_window, take_key('F', MOD_SHIFT, c.point));
        int32_t far = 0, white = 0;
        for (int32_t y = 0; y < layout.height; ++y) {
            for (int32_t x = 0; x < layout.width; ++x) {
                bool image = std::any_of(seeds, seeds + 9, [&](Point s) { return s.x == x && s.y == y; });
                ASSERT_EQ(pixel(x, y), image                                            ? RED
                                       : (x == layout.origin_x && y == layout.origin_y) ? WHITE
                                                                                        : BLACK)
                    << x << "," << y;
                far += pixel(x, y) == RED;
                white += pixel(x, y) == WHITE;
            }
        }
        EXPECT_EQ(far, 8);
        EXPECT_EQ(white, 1);
        close_window();
    }
}

TEST_F(FloodFillTest, QueuedRepeatsRunOneFill) {
    open_window(5, 5, 5);
    fill(WHITE);
    app.fill_color = app.fill_color2 = RED;
    for (int i = 0; i < 3; ++i) headless_post({WM_KEYDOWN, 'F', 0, 0, client_to_screen({2, 2}), 0});
    Message message;
    ASSERT_TRUE(platform_peek_message(&message));
    flood_fill_key(app.main_window, message.wparam);
    EXPECT_EQ(pixel(2, 2), RED);
    fill(WHITE);
    while (platform_peek_message(&message)) flood_fill_key(app.main_window, message.wparam);
    EXPECT_EQ(pixel(2, 2), WHITE);
    EXPECT_TRUE(app.tool_busy);
}

// Nine seeds spreading in eight directions over an open 1860 x 1860 area: layer 300 alone holds
// 9 * 8 * 300 pixels, far more than the first 16384 queue entries, and the walk must still end
// with every pixel marked by its distance to the nearest seed.
TEST_F(FloodFillTest, WaveFrontWiderThanTheFirstQueueCompletes) {
    constexpr int32_t side = 1860, cell = 620;
    std::vector<uint32_t> words = framed_surface(side, side, WHITE);
    std::vector<Point> seeds;
    for (int32_t j = 0; j < 3; ++j)
        for (int32_t i = 0; i < 3; ++i) seeds.push_back({cell / 2 + i * cell, cell / 2 + j * cell});
    int32_t layers = flood_distances(words.data(), side, side, seeds.data(), 9, true);

    // Layer 300 is a ring of 8 * 300 pixels around each seed, inside the seed's own 620 x 620 cell.
    static_assert(9 * 8 * 300 > 16384, "the fixture's widest layer must exceed the first queue");
    int32_t deepest = 0;
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            int32_t layer = side;
            for (const Point& s : seeds)
                layer = std::min(layer, std::max(std::abs(x - s.x), std::abs(y - s.y)));
            deepest = std::max(deepest, layer);
            ASSERT_EQ(mark_at(words, side, side, x, y), -(layer + 1)) << x << "," << y;
        }
    }
    EXPECT_EQ(layers, deepest + 1);
}

}  // namespace
