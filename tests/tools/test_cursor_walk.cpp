// Tests of the cursor walk (arrow keys with Shift, Ctrl, Alt) and of the screen inversion (T).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "tests/tools/tool_window.h"
#include "tools/cursor_walk.h"

using namespace tool_test;

namespace {

class CursorWalkTest : public testing::Test {
  protected:
    void SetUp() override { open_window(12, 12, 12); }
    void TearDown() override { close_window(); }

    // Puts the pointer on a client pixel, presses the arrow and says where the pointer is now.
    Point walk(Point from, uint32_t key, uint32_t modifiers, bool system_key = false) {
        headless_set_cursor_pos(client_to_screen(from));
        walk_cursor_key(app.main_window, take_key(key, modifiers, from, system_key));
        return platform_screen_to_client(app.main_window, platform_cursor_pos());
    }
};

struct WalkCase {
    const char* name;
    Point from;
    uint32_t key;
    uint32_t modifiers;
    Point expected;
};

void expect_walks(const std::vector<WalkCase>& cases, const std::function<Point(const WalkCase&)>& walk) {
    for (const WalkCase& c : cases) {
        Point at = walk(c);
        EXPECT_EQ(at.x, c.expected.x) << c.name;
        EXPECT_EQ(at.y, c.expected.y) << c.name;
    }
}

TEST_F(CursorWalkTest, WalksAlongRowsAndColumns) {
    fill(0x808080);
    // Row 1 from x = 0: black, black, white, white, black, white; then grey.
    draw(0, 1, {"BBWWBW"});
    // Row 5 from x = 0: grey, black, white, grey, white, white.
    draw(0, 5, {"gBWgWW"});
    // Row 8: white, white, grey, black, white.
    draw(0, 8, {"WWgBW"});
    // Column 10 from the top: grey, white, grey ... ; (10, 6) is black.
    set_pixel(10, 1, WHITE);
    set_pixel(10, 6, BLACK);
    // A white differing in one bit is not white.
    set_pixel(11, 3, 0xFFFFFE);
    set_pixel(6, 3, WHITE);
    set_pixel(3, 3, 0xFFFFFE);
    set_pixel(1, 3, WHITE);

    const std::vector<WalkCase> cases = {
        {"Ctrl+Right from the first black: to the first white", {0, 1}, VK_RIGHT, MOD_CONTROL, {2, 1}},
        {"Ctrl+Right from the first white: past the run and the black",
         {2, 1},
         VK_RIGHT,
         MOD_CONTROL,
         {5, 1}},
        {"Shift+Ctrl+Right walks like Ctrl+Right", {2, 1}, VK_RIGHT, MOD_SHIFT | MOD_CONTROL, {5, 1}},
        {"Alt+Left from white: the nearest black", {5, 5}, VK_LEFT, MOD_ALT, {1, 5}},
        {"Ctrl+Alt: the first white or black after the start run",
         {0, 8},
         VK_RIGHT,
         MOD_CONTROL | MOD_ALT,
         {3, 8}},
        {"Ctrl+Up along a column", {10, 6}, VK_UP, MOD_CONTROL, {10, 1}},
        {"Alt+Down along a column", {10, 1}, VK_DOWN, MOD_ALT, {10, 6}},
        {"Ctrl+Left past a near-white to white", {11, 3}, VK_LEFT, MOD_CONTROL, {6, 3}},
        {"Ctrl+Left from white: a near-white does not extend the run", {6, 3}, VK_LEFT, MOD_CONTROL, {1, 3}},
        {"Shift+Right: ten pixels", {0, 0}, VK_RIGHT, MOD_SHIFT, {10, 0}},
        {"Left: one pixel", {4, 4}, VK_LEFT, 0, {3, 4}},
        {"Up: one pixel", {4, 4}, VK_UP, 0, {4, 3}},
        {"Shift+Down: ten pixels", {4, 0}, VK_DOWN, MOD_SHIFT, {4, 10}},
    };
    expect_walks(cases, [&](const WalkCase& c) { return walk(c.from, c.key, c.modifiers); });
    // While Alt is held the arrows come as system keys, and walk the same.
    expect_walks({{"Alt+Left as a system key", {5, 5}, VK_LEFT, MOD_ALT, {1, 5}}},
                 [&](const WalkCase& c) { return walk(c.from, c.key, c.modifiers, true); });
}

// With no stop pixel before the client edge the pointer stays, in every direction.
TEST_F(CursorWalkTest, NoStopBeforeTheEdgeStays) {
    fill(0x808080);
    draw(0, 6, {"WWWWWWWWWWWW"});  // a white run reaching both edges
    const std::vector<WalkCase> cases = {
        {"Ctrl+Left", {6, 4}, VK_LEFT, MOD_CONTROL, {6, 4}},
        {"Ctrl+Right", {6, 4}, VK_RIGHT, MOD_CONTROL, {6, 4}},
        {"Ctrl+Up", {6, 4}, VK_UP, MOD_CONTROL, {6, 4}},
        {"Alt+Down", {6, 4}, VK_DOWN, MOD_ALT, {6, 4}},
        {"Ctrl+Right along the white run to the edge", {0, 6}, VK_RIGHT, MOD_CONTROL, {0, 6}},
        {"Ctrl+Left from the left edge", {0, 4}, VK_LEFT, MOD_CONTROL, {0, 4}},
    };
    expect_walks(cases, [&](const WalkCase& c) { return walk(c.from, c.key, c.modifiers); });
}

TEST_F(CursorWalkTest, ImmovablePointerDoesNothing) {
    fill(0x808080);
    set_pixel(8, 2, WHITE);
    headless_set_cursor_movable(false);
    for (uint32_t modifiers : {0u, MOD_SHIFT, MOD_CONTROL, MOD_ALT}) {
        Point at = walk({2, 2}, VK_RIGHT, modifiers);
        EXPECT_EQ(at.x, 2) << modifiers;
        EXPECT_EQ(at.y, 2) << modifiers;
    }
    headless_set_cursor_movable(true);
    EXPECT_EQ(walk({2, 2}, VK_RIGHT, MOD_CONTROL).x, 8);
}

TEST_F(CursorWalkTest, InversionTwiceRestores) {
    std::vector<uint32_t> before(static_cast<size_t>(12 * 12));
    for (size_t i = 0; i < before.size(); ++i) before[i] = static_cast<uint32_t>(i * 0x010203u) & 0xFFFFFFu;
    std::copy(before.begin(), before.end(), canvas()->pixels);

    invert_screen_key(app.main_window, take_key('T', 0, {0, 0}));
    for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(canvas()->pixels[i], before[i] ^ 0xFFFFFFu) << i;
    invert_screen_key(app.main_window, take_key('T', 0, {0, 0}));
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
