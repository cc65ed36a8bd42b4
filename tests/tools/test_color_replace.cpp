// Tests of colour replace: the G/J key and its targets, plain and radial gradient replacement,
// what is written back, and the integer square root.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "tests/tools/tool_window.h"
#include "tools/color_replace.h"

using namespace tool_test;

namespace {

constexpr RgbValue RED = 0xFF0000;
constexpr RgbValue BLUE = 0x0000FF;
constexpr RgbValue GREY = 0x808080;

class ColorReplaceTest : public testing::Test {
  protected:
    void TearDown() override { close_window(); }
};

// Isolated grey pixels at whole distances 0, 1 (d2 = 2), 3, 4 and 5 from the point (0, 0), in
// separate areas: R = 5, and each gets the colour of its distance, w = 51 * distance.
TEST_F(ColorReplaceTest, GradientByDistanceFromThePoint) {
    open_window(5, 5, 5);
    draw(0, 0, {"WWWgW", "WgWWW", "WWWWW", "WWWWW", "gWWgW"});
    set_pixel(0, 0, GREY);
    app.fill_color = BLUE;
    app.fill_color2 = RED;
    color_replace_key(app.main_window, take_key('G', 0, {0, 0}));
    EXPECT_EQ(pixel(0, 0), BLUE);       // the point gets the near colour exactly
    EXPECT_EQ(pixel(1, 1), 0x3300CCu);  // sqrt(2) counts as 1
    EXPECT_EQ(pixel(3, 0), 0x990066u);
    EXPECT_EQ(pixel(0, 4), 0xCC0033u);
    EXPECT_EQ(pixel(3, 4), RED);  // the farthest gets the far colour exactly
    EXPECT_EQ(pixel(4, 4), WHITE);
    EXPECT_TRUE(app.tool_busy);
}

// The gradient of a scattered picture against the rule applied pixel by pixel.
TEST_F(ColorReplaceTest, GradientMatchesThePixelRule) {
    constexpr int32_t w = 61, h = 47;
    std::mt19937 random(7);
    for (Point point : {Point{20, 30}, Point{0, 0}, Point{60, 5}, Point{33, 46}}) {
        SCOPED_TRACE(std::to_string(point.x) + "," + std::to_string(point.y));
        open_window(w, h, w);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) set_pixel(x, y, random() % 3 == 0 ? GREY : WHITE);
        set_pixel(point.x, point.y, GREY);
        std::vector<uint32_t> before = snapshot();
        app.fill_color = 0x10E020;
        app.fill_color2 = 0xC01090;
        color_replace_key(app.main_window, take_key('G', 0, point));

        int32_t max_d2 = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (before[y * w + x] == GREY)
                    max_d2 = std::max(max_d2, (x - point.x) * (x - point.x) + (y - point.y) * (y - point.y));
        int32_t r = integer_sqrt(max_d2);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                int32_t d2 = (x - point.x) * (x - point.x) + (y - point.y) * (y - point.y);
                RgbValue expected = before[y * w + x] == GREY ? blend_color(app.fill_color, app.fill_color2,
                                                                            integer_sqrt(d2) * 255 / r)
                                                              : WHITE;
                ASSERT_EQ(pixel(x, y), expected) << x << "," << y;
            }
        }
        close_window();
    }
}

// Which colour is replaced, and by what, for each key; the cursor is over grey, the point of the
// picture where every colour occurs apart from the others.
TEST_F(ColorReplaceTest, TargetsAndPlainReplacement) {
    struct Case {
        const char* name;
        uint32_t key;
        uint32_t modifiers;
        RgbValue fill_color, fill_color2;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> picture = {"gWBg", "WBgW", "BggB"};
    const Case cases[] = {
        {"G, equal fill colours: under the cursor", 'G', 0, RED, RED, {"RWBR", "WBRW", "BRRB"}},
        {"Shift+G: white", 'G', MOD_SHIFT, RED, RED, {"gRBg", "RBgR", "BggB"}},
        {"Ctrl+G: black", 'G', MOD_CONTROL, RED, RED, {"gWRg", "WRgW", "RggR"}},
        {"Shift+Ctrl+G: white", 'G', MOD_SHIFT | MOD_CONTROL, RED, RED, {"gRBg", "RBgR", "BggB"}},
        {"J: white", 'J', 0, BLUE, RED, {"WWBW", "WBWW", "BWWB"}},
        {"Ctrl+J: black", 'J', MOD_CONTROL, BLUE, RED, {"BWBB", "WBBW", "BBBB"}},
        {"Shift+J is J", 'J', MOD_SHIFT, BLUE, RED, {"WWBW", "WBWW", "BWWB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_window(4, 3, 4);
        draw(0, 0, picture);
        app.fill_color = c.fill_color;
        app.fill_color2 = c.fill_color2;
        color_replace_key(app.main_window, take_key(c.key, c.modifiers, {0, 0}));
        EXPECT_EQ(art(0, 0, 4, 3), c.expected);
        close_window();
    }

    // J over white changes nothing visible.
    open_window(4, 3, 4);
    draw(0, 0, picture);
    std::vector<uint32_t> before = snapshot();
    color_replace_key(app.main_window, take_key('J', 0, {1, 0}));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ColorReplaceTest, MissingTargetWritesBackUnchanged) {
    open_window(4, 3, 4);
    fill(GREY);
    app.fill_color = BLUE;
    app.fill_color2 = RED;
    std::vector<uint32_t> before = snapshot();
    color_replace_key(app.main_window, take_key('G', MOD_SHIFT, {1, 1}));  // no white anywhere
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(app.tool_busy);
}

// Only the point and pixels at d2 <= 3 are of the target colour: R = 1.
TEST_F(ColorReplaceTest, NearRegionGivesRadiusOne) {
    open_window(5, 5, 5);
    draw(0, 0, {"WWWWW", "WgggW", "WgggW", "WgggW", "WWWWW"});
    app.fill_color = BLUE;
    app.fill_color2 = RED;
    color_replace_key(app.main_window, take_key('G', 0, {2, 2}));
    EXPECT_EQ(pixel(2, 2), BLUE);
    EXPECT_EQ(art(0, 0, 5, 5), (std::vector<std::string>{"WWWWW", "WRRRW", "WR?RW", "WRRRW", "WWWWW"}));
}

TEST_F(ColorReplaceTest, WindowModeWritesTheRuleBarToo) {
    open_window(9, 14, 9);
    fill(WHITE);
    app.rulebar_visible = true;
    set_pixel(4, 4, GREY);
    set_pixel(2, 12, GREY);
    // Also from a point in the rule bar: colour replace has no rule-bar guard.
    for (Point point : {Point{4, 4}, Point{2, 12}}) {
        set_pixel(4, 4, GREY);
        set_pixel(2, 12, GREY);
        app.tool_busy = false;
        color_replace_key(app.main_window, take_key('J', MOD_CONTROL, point));
        EXPECT_EQ(pixel(4, 4), BLACK);
        EXPECT_EQ(pixel(2, 12), BLACK);
    }
}

// Stretched square of 20 at (10, 0) on a 40 x 20 screen: a grey pixel in the right margin, 20 from
// the point, stretches the gradient (R = 20) but stays grey on screen.
TEST_F(ColorReplaceTest, FullscreenMarginsCountButStayHidden) {
    open_fullscreen(40, 20, 15, DISPLAY_STRETCHED);
    app.origin_x = 10;
    app.origin_y = 0;
    app.tile_extent = 20;
    fill(WHITE);
    set_pixel(15, 10, GREY);
    set_pixel(25, 10, GREY);
    set_pixel(35, 10, GREY);
    app.fill_color = BLUE;
    app.fill_color2 = RED;
    color_replace_key(app.main_window, take_key('G', 0, {15, 10}));
    EXPECT_EQ(pixel(15, 10), BLUE);
    EXPECT_EQ(pixel(25, 10), 0x7F0080u);  // w = 10 * 255 / 20 = 127
    EXPECT_EQ(pixel(35, 10), GREY);
}

TEST_F(ColorReplaceTest, BusyAndOutsidePoints) {
    open_window(5, 5, 5);
    fill(GREY);
    std::vector<uint32_t> before = snapshot();
    for (Point outside : {Point{-1, 2}, Point{2, -1}, Point{5, 2}, Point{2, 5}}) {
        app.tool_busy = false;
        color_replace_key(app.main_window, take_key('J', 0, outside));
        EXPECT_TRUE(app.tool_busy);  // set before the point is judged
        EXPECT_EQ(snapshot(), before);
    }
    // Busy: further G and J presses are dropped.
    color_replace_key(app.main_window, take_key('J', 0, {2, 2}));
    color_replace_key(app.main_window, take_key('G', 0, {2, 2}));
    EXPECT_EQ(snapshot(), before);
}

TEST(IntegerSqrt, SmallValuesTopAndSweep) {
    const int32_t small[] = {0, 1, 1, 1, 2};
    for (int32_t n = 0; n <= 4; ++n) EXPECT_EQ(integer_sqrt(n), small[n]) << n;
    EXPECT_EQ(integer_sqrt(2147483647), 46340);

    auto floor_root = [](int64_t n) {
        int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
        while (r * r > n) --r;
        while ((r + 1) * (r + 1) <= n) ++r;
        return static_cast<int32_t>(r);
    };
    for (int32_t n = 0; n <= 3000000; ++n) ASSERT_EQ(integer_sqrt(n), floor_root(n)) << n;
    // Around every square up to the top of the range, where an off-by-one would show.
    for (int64_t k = 2; k <= 46340; ++k) {
        for (int64_t n : {k * k - 1, k * k, k * k + 1})
            ASSERT_EQ(integer_sqrt(static_cast<int32_t>(n)), floor_root(n)) << n;
    }
    for (int64_t n = 3000000; n < 2147483647; n += 104729)
        ASSERT_EQ(integer_sqrt(static_cast<int32_t>(n)), floor_root(n)) << n;
}

TEST(FloorLog2, HighestSetBit) {
    EXPECT_EQ(floor_log2(0), -1);
    for (int32_t bit = 0; bit < 32; ++bit) {
        uint32_t power = 1u << bit;
        EXPECT_EQ(floor_log2(power), bit);
        EXPECT_EQ(floor_log2(power | (power - 1)), bit);  // every lower bit set too
        if (bit > 0) {
            EXPECT_EQ(floor_log2(power - 1), bit - 1);
        }
    }
}

}  // namespace
