// Tests of the cursor walk (arrow keys with Shift, Ctrl, Alt) and of the screen inversion (T).
// SPDX-License-Identifier: MIT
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
    // Row 10: black, black, grey, black.
    draw(0, 10, {"BBgB"});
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
        {"Alt+Right from black: past the black run to the next black", {0, 10}, VK_RIGHT, MOD_ALT, {3, 10}},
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

// A pixel that cannot be read ends the walk on that pixel. Here the drawing surface covers only
// the left six columns of the 12-pixel-wide client area, so columns 6 and beyond read as invalid.
TEST_F(CursorWalkTest, UnreadablePixelEndsTheWalk) {
    Canvas* narrow = canvas_create(6, 12);
    ASSERT_NE(narrow, nullptr);
    Canvas* kept = app.window_dc;
    app.window_dc = narrow;
    fill(0x808080);
    draw(3, 2, {"WWW"});  // a white run up to the last readable column
    const std::vector<WalkCase> cases = {
        {"Ctrl+Right over grey to the unreadable column", {2, 4}, VK_RIGHT, MOD_CONTROL, {6, 4}},
        {"Alt+Right over grey to the unreadable column", {0, 4}, VK_RIGHT, MOD_ALT, {6, 4}},
        {"Ctrl+Right from a white run: the unreadable pixel ends the run and the walk",
         {3, 2},
         VK_RIGHT,
         MOD_CONTROL,
         {6, 2}},
        // The start reads as invalid, whose colour bits are white; the next pixel differs from it
        // and cannot be read either.
        {"Ctrl+Left from an unreadable pixel: the next one", {9, 4}, VK_LEFT, MOD_CONTROL, {8, 4}},
    };
    expect_walks(cases, [&](const WalkCase& c) { return walk(c.from, c.key, c.modifiers); });
    app.window_dc = kept;
    canvas_destroy(narrow);
}

// The walk starts from where the pointer is when the key is handled, not from where it was when
// the key was pressed: two queued presses move it twice.
TEST_F(CursorWalkTest, QueuedArrowsStartFromThePointerNow) {
    fill(0x808080);
    draw(0, 7, {"gWgWgW"});
    struct Case {
        const char* name;
        uint32_t modifiers;
        Point expected;
    };
    const Case cases[] = {
        {"Right twice", 0, {2, 7}},
        {"Shift+Right twice: 20 pixels, past the client edge", MOD_SHIFT, {20, 7}},
        {"Ctrl+Right twice: the second white", MOD_CONTROL, {3, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point screen = client_to_screen({0, 7});
        headless_set_cursor_pos(screen);
        for (int i = 0; i < 2; ++i) headless_post({WM_KEYDOWN, VK_RIGHT, 0, 0, screen, c.modifiers});
        Message message;
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(platform_peek_message(&message));
            walk_cursor_key(app.main_window, message.wparam);
        }
        Point at = platform_screen_to_client(app.main_window, platform_cursor_pos());
        EXPECT_EQ(at.x, c.expected.x);
        EXPECT_EQ(at.y, c.expected.y);
    }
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
