// Tests of the rule bar's pixels and click slices, checked against the bar's layout table and
// stroke list rasterised here on their own.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "core/app_state.h"
#include "display/rule_bar_draw.h"
#include "raster/canvas.h"

namespace {

constexpr uint32_t GREY = 0x808080;
constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t BACKDROP = 0x3C5A78;  // whatever lay under the bar

// The layout table for N = 127: button pixels first..last, and the glyph columns.
struct ButtonRow {
    int32_t first, last, xl, xm, xr;
};
constexpr ButtonRow BUTTONS_127[11] = {
    {1, 9, 2, 5, 8},        {12, 21, 13, 16, 20},      {24, 32, 25, 28, 31},      {35, 44, 36, 39, 43},
    {47, 55, 48, 51, 54},   {58, 67, 59, 62, 66},      {70, 78, 71, 74, 77},      {81, 90, 82, 85, 89},
    {93, 101, 94, 97, 100}, {104, 113, 105, 108, 112}, {116, 125, 117, 120, 124},
};

// The stroke list, as glyph points: x 'l', 'm', 'r', '<' (xl - 1), '>' (xr + 1);
// y 't', 'm', 'b', 'v' (yb + 1). Each polyline is a string of x,y pairs; '|' starts the next one.
const char* const STROKES[11] = {
    "",
    "mt mv",
    "lt rt rm lm lb >b",
    "lm rm | lt rt rb <b",
    "lt lm rm rv",
    "rt lt lm rm rb <b",
    "rt lt lb rb rm lm",
    "lt rt rv",
    "lm rm | lt rt rb lb lt",
    "lb rb rt lt lm rm",
    "lb lt mm rt rv",
};

using PixelSet = std::set<std::pair<int32_t, int32_t>>;

// One segment with its end point left out: straight ones pixel by pixel, slanted ones by the
// stepwise midpoint loop (the minor axis moves when its error turns positive).
void rasterise(PixelSet& out, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = y1 > y0 ? y1 - y0 : y0 - y1;
    int32_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    int32_t x = x0, y = y0;
    if (dx >= dy) {
        for (int32_t i = 0, d = 2 * dy - dx; i < dx; ++i, x += sx, d += 2 * dy) {
            out.insert({x, y});
            if (d > 0) y += sy, d -= 2 * dx;
        }
    } else {
        for (int32_t i = 0, d = 2 * dx - dy; i < dy; ++i, y += sy, d += 2 * dx) {
            out.insert({x, y});
            if (d > 0) x += sx, d -= 2 * dy;
        }
    }
}

PixelSet glyph_pixels(int c, const ButtonRow& b, int32_t top) {
    PixelSet out;
    const char* p = STROKES[c];
    bool have_pen = false;
    int32_t px = 0, py = 0;
    while (*p) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        if (*p == '|') {
            have_pen = false;
            ++p;
            continue;
        }
        int32_t x = p[0] == 'l'   ? b.xl
                    : p[0] == 'm' ? b.xm
                    : p[0] == 'r' ? b.xr
                    : p[0] == '<' ? b.xl - 1
                                  : b.xr + 1;
        int32_t y = top + (p[1] == 't' ? 2 : p[1] == 'm' ? 7 : p[1] == 'b' ? 13 : 14);
        if (have_pen) rasterise(out, px, py, x, y);
        px = x, py = y, have_pen = true;
        p += 2;
    }
    return out;
}

// What the bar at N = 127 must look like: the colour of every pixel of rows top .. top + 15.
std::vector<uint32_t> expected_bar(int32_t top, const bool on[11]) {
    std::vector<uint32_t> bar(127 * 16, GREY);
    for (int c = 0; c < 11; ++c) {
        const ButtonRow& b = BUTTONS_127[c];
        for (int32_t y = 1; y <= 14; ++y)
            for (int32_t x = b.first; x <= b.last; ++x) bar[y * 127 + x] = on[c] ? BLACK : WHITE;
        for (auto& [x, y] : glyph_pixels(c, b, top)) bar[(y - top) * 127 + x] = on[c] ? WHITE : BLACK;
    }
    return bar;
}

class RuleBarTest : public ::testing::Test {
  protected:
    void SetUp() override { reset_app_state(); }
    void TearDown() override {
        canvas_destroy(app.window_dc);
        app.window_dc = nullptr;
        reset_app_state();
    }
    // A canvas covered in BACKDROP, a grid of side n, the rule "12359", mirror mode off, bar shown.
    void start(int32_t n, int32_t width, int32_t height, DisplayMode mode) {
        app.window_dc = canvas_create(width, height);
        ASSERT_NE(app.window_dc, nullptr);
        canvas_fill_rect(app.window_dc, Rect{0, 0, width, height}, BACKDROP);
        canvas_take_dirty(app.window_dc);
        app.grid_size = n;
        app.display_mode = mode;
        for (int e : {1, 2, 3, 5, 9}) app.rule_table[e] = 1;
        app.mirror_mode = false;
        app.rulebar_visible = true;
    }
    uint32_t at(int32_t x, int32_t y) const { return app.window_dc->pixels[y * app.window_dc->width + x]; }

    // Rows top .. top + 15, columns 0 .. 126 as expected; every other pixel still BACKDROP.
    void expect_bar_at(int32_t top, const bool on[11]) {
        std::vector<uint32_t> bar = expected_bar(top, on);
        for (int32_t y = 0; y < app.window_dc->height; ++y)
            for (int32_t x = 0; x < app.window_dc->width; ++x) {
                bool in_bar = x < 127 && y >= top && y < top + 16;
                uint32_t want = in_bar ? bar[(y - top) * 127 + x] : BACKDROP;
                ASSERT_EQ(at(x, y), want) << "pixel (" << x << ", " << y << ")";
            }
    }
};

const bool DEFAULT_ON[11] = {false, true, true, true, false, true, false, false, false, true, false};

TEST_F(RuleBarTest, DefaultRuleInWindowModeLiesBelowThePicture) {
    start(127, 127, 143, DISPLAY_WINDOW);
    draw_rule_bar();
    expect_bar_at(127, DEFAULT_ON);
    EXPECT_EQ(app.window_dc->dirty.top, 127);
    EXPECT_EQ(app.window_dc->dirty.bottom, 143);

    // Spot checks that do not depend on the expectation above: button 1's stroke is white on
    // black in column xm, button 4 is white with black strokes, button 0 holds no stroke at all.
    EXPECT_EQ(at(16, 129), WHITE);
    EXPECT_EQ(at(16, 140), WHITE);
    EXPECT_EQ(at(15, 135), BLACK);
    EXPECT_EQ(at(48, 129), BLACK);  // the 4's left stroke
    EXPECT_EQ(at(54, 129), WHITE);  // ... and no upper right one
    for (int32_t y = 128; y <= 141; ++y)
        for (int32_t x = 1; x <= 9; ++x) ASSERT_EQ(at(x, y), WHITE) << x << "," << y;
}

TEST_F(RuleBarTest, EveryStateFlippedInvertsEveryButton) {
    start(127, 127, 143, DISPLAY_WINDOW);
    bool flipped[11];
    for (int c = 0; c < 10; ++c) {
        app.rule_table[c] = !app.rule_table[c];
        flipped[c] = !DEFAULT_ON[c];
    }
    app.mirror_mode = true;
    flipped[10] = true;
    draw_rule_bar();
    expect_bar_at(127, flipped);
}

TEST_F(RuleBarTest, FullscreenBarLiesAtTheTopLeftCorner) {
    start(127, 300, 200, DISPLAY_STRETCHED);
    draw_rule_bar();
    expect_bar_at(0, DEFAULT_ON);
    app.display_mode = DISPLAY_TILED;
    canvas_fill_rect(app.window_dc, Rect{0, 0, 300, 200}, BACKDROP);
    draw_rule_bar();
    expect_bar_at(0, DEFAULT_ON);
}

TEST_F(RuleBarTest, HiddenBarOrMissingWindowDrawsNothing) {
    start(127, 127, 143, DISPLAY_WINDOW);
    app.rulebar_visible = false;
    draw_rule_bar();
    EXPECT_EQ(app.window_dc->dirty.right, 0);
    for (int32_t y = 0; y < 143; ++y)
        for (int32_t x = 0; x < 127; ++x) ASSERT_EQ(at(x, y), BACKDROP);

    Canvas* kept = app.window_dc;
    app.window_dc = nullptr;
    app.rulebar_visible = true;
    draw_rule_bar();
    clear_rule_bar();
    app.window_dc = kept;
}

TEST_F(RuleBarTest, ClearBlackensExactlyTheFullscreenStrip) {
    start(127, 300, 200, DISPLAY_TILED);
    draw_rule_bar();
    clear_rule_bar();
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 300; ++x)
            ASSERT_EQ(at(x, y), (x < 127 && y < 16) ? BLACK : BACKDROP) << x << "," << y;
}

TEST_F(RuleBarTest, NarrowGridLeavesNothingOutsideTheStrip) {
    // At N = 11 the last glyphs would reach past x = N; showing and hiding the bar in fullscreen
    // must give back the screen as it was outside the cleared strip.
    start(11, 40, 30, DISPLAY_TILED);
    draw_rule_bar();
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            if (x >= 11 || y >= 16) {
                ASSERT_EQ(at(x, y), BACKDROP) << x << "," << y;
            }
    EXPECT_EQ(at(0, 0), GREY);
    clear_rule_bar();
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(at(x, y), (x < 11 && y < 16) ? BLACK : BACKDROP);
}

TEST_F(RuleBarTest, ClickSlicesAtN127) {
    app.grid_size = 127;
    // Button b takes x = slice_first[b] .. slice_first[b + 1] - 1.
    const int32_t slice_first[12] = {0, 12, 24, 35, 47, 58, 70, 81, 93, 104, 116, 127};
    for (int b = 0; b < 11; ++b)
        for (int32_t x = slice_first[b]; x < slice_first[b + 1]; ++x) ASSERT_EQ(rule_button_at(x), b) << x;
    for (int32_t x : {-1, -11, -12, -1000, INT32_MIN / 11}) EXPECT_EQ(rule_button_at(x), 0) << x;
    for (int32_t x : {127, 140, 5000, INT32_MAX / 11}) EXPECT_EQ(rule_button_at(x), 10) << x;
    EXPECT_EQ(rule_button_at(117), 10);  // (117, 130) in window mode: mirror mode
    EXPECT_EQ(rule_button_at(11), 0);    // the grey gap after button 0
}

}  // namespace
