// Tests of expand black: the three modes of P, the client-edge rule, near-black pixels and what is
// written back.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <vector>

#include "tests/tools/tool_window.h"
#include "tools/expand_black.h"

using namespace tool_test;

namespace {

class ExpandBlackTest : public testing::Test {
  protected:
    void TearDown() override { close_window(); }
};

struct StepCase {
    const char* name;
    std::vector<uint32_t> presses;  // modifiers of each P, in order
    std::vector<std::string> before;
    std::vector<std::string> after;
};

TEST_F(ExpandBlackTest, StepsOnSmallPictures) {
    const std::vector<std::string> dot = {"WWWWW", "WWWWW", "WWBWW", "WWWWW", "WWWWW"};
    const std::vector<std::string> plus = {"WWWWW", "WWBWW", "WBBBW", "WWBWW", "WWWWW"};
    const std::vector<std::string> square = {"WWWWW", "WBBBW", "WBBBW", "WBBBW", "WWWWW"};
    const StepCase cases[] = {
        {"P: plus", {0}, dot, plus},
        {"Ctrl+P: square", {MOD_CONTROL}, dot, square},
        {"Shift+Ctrl+P is Ctrl+P", {MOD_SHIFT | MOD_CONTROL}, dot, square},
        {"Shift+P keeps a lone pixel", {MOD_SHIFT}, dot, dot},
        {"P twice grows twice", {0, 0}, dot, {"WWBWW", "WBBBW", "BBBBB", "WBBBW", "WWBWW"}},
        {"Shift+P: outline of a solid rectangle",
         {MOD_SHIFT},
         {"WWWWW", "BBBBW", "BBBBW", "BBBBW", "BBBBW"},
         // The left and bottom client edges are no boundary: pixels there touching only black go.
         {"WWWWW", "BBBBW", "WWWBW", "WWWBW", "WWWBW"}},
        {"Shift+P: inside of a 3 x 3 block",
         {MOD_SHIFT},
         square,
         {"WWWWW", "WBBBW", "WBWBW", "WBBBW", "WWWWW"}},
        {"near-black is not black: P blackens it",
         {0},
         {"WWWWW", "WnWWW", "WBWgW", "WWWWW", "WWWWW"},
         {"WWWWW", "WBWWW", "BBBgW", "WBWWW", "WWWWW"}},
        {"near-black is not black: Shift+P keeps its neighbours",
         {MOD_SHIFT},
         {"BBBBB", "BBBBB", "BBnBB", "BBBBB", "BBBBB"},
         {"WWWWW", "WWBWW", "WBnBW", "WWBWW", "WWWWW"}},
        {"no black: unchanged",
         {0},
         {"WWgWW", "WnWWW", "WWWWW", "RRRRR", "WWWWW"},
         {"WWgWW", "WnWWW", "WWWWW", "RRRRR", "WWWWW"}},
        {"all black: P unchanged",
         {0},
         {"BBBBB", "BBBBB", "BBBBB", "BBBBB", "BBBBB"},
         {"BBBBB", "BBBBB", "BBBBB", "BBBBB", "BBBBB"}},
        {"all black: Ctrl+P unchanged",
         {MOD_CONTROL},
         {"BBBBB", "BBBBB", "BBBBB", "BBBBB", "BBBBB"},
         {"BBBBB", "BBBBB", "BBBBB", "BBBBB", "BBBBB"}},
        {"all black: Shift+P white",
         {MOD_SHIFT},
         {"BBBBB", "BBBBB", "BBBBB", "BBBBB", "BBBBB"},
         {"WWWWW", "WWWWW", "WWWWW", "WWWWW", "WWWWW"}},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        open_window(5, 5, 5);
        draw(0, 0, c.before);
        for (uint32_t modifiers : c.presses)
            expand_black_key(app.main_window, take_key('P', modifiers, {0, 0}));
        EXPECT_EQ(art(0, 0, 5, 5), c.after);
        EXPECT_FALSE(app.tool_busy);
        close_window();
    }
}

// The step is judged on the whole client area, but only the picture square is written back: the
// rule bar strip below keeps its pixels, even where the picture's black touches it.
TEST_F(ExpandBlackTest, RuleBarStripIsNotWrittenBack) {
    open_window(5, 8, 5);
    app.rulebar_visible = true;
    draw(0, 0, {"WWWWW", "WWWWW", "WWWWW", "WWWWW", "WWBWW", "WWWWW", "BBBBB", "BBBBB"});
    expand_black_key(app.main_window, take_key('P', MOD_CONTROL, {0, 0}));
    EXPECT_EQ(art(0, 0, 5, 8), (std::vector<std::string>{"WWWWW", "WWWWW", "WWWWW", "WBBBW", "WBBBW", "WWWWW",
                                                         "BBBBB", "BBBBB"}));
    // Shift+P would whiten the strip's inside in the surface; the screen keeps it black.
    expand_black_key(app.main_window, take_key('P', MOD_SHIFT, {0, 0}));
    EXPECT_EQ(art(0, 5, 5, 3), (std::vector<std::string>{"WWWWW", "BBBBB", "BBBBB"}));
}

TEST_F(ExpandBlackTest, FullscreenMarginsStayOnScreen) {
    open_fullscreen(9, 5, 3, DISPLAY_STRETCHED);
    app.origin_x = 2;
    app.origin_y = 0;
    app.tile_extent = 5;
    draw(0, 0, {"WWWWWWWWW", "WWWWWWWWW", "BWWWWWWWB", "WWWWWWWWW", "WWWWWWWWW"});
    expand_black_key(app.main_window, take_key('P', 0, {0, 0}));
    // The margins' black grew in the surface (into columns 1 and 7, both margin), not on screen;
    // column 2 is inside the square but touched no black.
    EXPECT_EQ(art(0, 0, 9, 5),
              (std::vector<std::string>{"WWWWWWWWW", "WWWWWWWWW", "BWWWWWWWB", "WWWWWWWWW", "WWWWWWWWW"}));
    draw(0, 0, {"WBWWWWWWW"});
    expand_black_key(app.main_window, take_key('P', 0, {0, 0}));
    EXPECT_EQ(art(0, 0, 9, 1), (std::vector<std::string>{"WBBWWWWWW"}));
}

}  // namespace
