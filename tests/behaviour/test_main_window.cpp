// The main window's place and size, fullscreen switching by the window system, rule-bar clicks.
// SPDX-License-Identifier: MIT
#include <functional>
#include <string>
#include <vector>

#include "behaviour/program_harness.h"

namespace {

// Width of the default grid in cells, drawn at one pixel a cell in window mode. Half of it, 127 /
// 2 = 63, is the number of start-up generations, hence the title "63" and grown_picture(N, RULE,
// 63) below.
constexpr int32_t N = 127;
// The default rule, written as the numbers of the table entries that are 1: entries 1, 2, 3, 5 and
// 9 of default_rule below. No run here sets a rule, so the expected pictures must be grown with
// this one.
const char* const RULE = "12359";

using MainWindow = ProgramTest;

// steps_left shrinks while a run goes on, so it cannot be compared for equality: anything less
// than a million short of STEPS_FOREVER counts as a run.
bool is_run(uint32_t steps) { return steps > STEPS_FOREVER - 1000000u; }

}  // namespace

// The checks sit in a stage that waits until start-up growth is over and the program is idle. They
// use EXPECT, since a failed ASSERT would return from the stage before end_program is reached.
TEST_F(MainWindow, StartsCaptionedAtItsPlaceWithAnNByNClientArea) {
    int code = run_vexilant({}, {at_idle([] {
                                Rect outer = headless_window_rect();
                                EXPECT_EQ(outer.left, 100);
                                EXPECT_EQ(outer.top, 100);
                                Rect client = headless_client_rect();
                                EXPECT_EQ(client.right, N);
                                EXPECT_EQ(client.bottom, N);
                                EXPECT_EQ(headless_window_style(), 0x00CB0000u);
                                EXPECT_TRUE(headless_window_visible());
                                EXPECT_FALSE(headless_window_maximized());
                                EXPECT_EQ(app.display_mode, DISPLAY_WINDOW);
                                end_program();
                            })});
    EXPECT_EQ(code, 0);
    // The window is placed by its outer size, so the frame is added to the N by N client area.
    EXPECT_TRUE(journal_has("move:100,100," + std::to_string(N + HEADLESS_FRAME_WIDTH) + "," +
                            std::to_string(N + HEADLESS_FRAME_HEIGHT)));
}

TEST_F(MainWindow, FullscreenStartIsMaximizedWithoutCaption) {
    int code = run_vexilant({"-f"}, {at_idle([] {
                                EXPECT_TRUE(headless_window_maximized());
                                EXPECT_EQ(headless_window_style() & WS_CAPTION, 0u);
                                EXPECT_EQ(app.display_mode, DISPLAY_TILED);
                                Rect client = headless_client_rect();
                                EXPECT_EQ(client.right, 1920);
                                EXPECT_EQ(client.bottom, 1080);
                                end_program();
                            })});
    EXPECT_EQ(code, 0);
}

// The maximize box of the captioned window means fullscreen; leaving it gives back the window.
TEST_F(MainWindow, MaximizeBoxEntersFullscreenAndEscGivesTheWindowBack) {
    // Shared by the first and last stage: the lambdas copy the pointer, not the rectangle, so the
    // place stored before maximizing can be compared after the return.
    auto start = std::make_shared<Rect>();
    int code = run_vexilant({}, {at_idle([start] {
                                     *start = headless_window_rect();
                                     headless_user_maximize();
                                 }),
                                 at_idle([] {
                                     EXPECT_EQ(app.display_mode, DISPLAY_TILED);
                                     EXPECT_EQ(headless_window_style() & WS_CAPTION, 0u);
                                     // 127 goes 15 times into 1920 and 8 times into 1080, so the
                                     // sheet has 15 * 8 = 120 tiles. The current picture,
                                     // generation 63, appears in the first one, at the sheet's
                                     // origin 7, 32.
                                     EXPECT_EQ(app.tile_count, 120);
                                     EXPECT_TRUE(canvas_shows(7, 32, grown_picture(N, RULE, 63), N));
                                     // Esc leaves fullscreen here. In window mode the same key
                                     // ends the program.
                                     post_key(VK_ESCAPE);
                                 }),
                                 at_idle([start] {
                                     EXPECT_EQ(app.display_mode, DISPLAY_WINDOW);
                                     Rect outer = headless_window_rect();
                                     EXPECT_EQ(outer.left, start->left);
                                     EXPECT_EQ(outer.top, start->top);
                                     EXPECT_EQ(outer.right, start->right);
                                     EXPECT_EQ(outer.bottom, start->bottom);
                                     EXPECT_FALSE(headless_window_maximized());
                                     end_program();
                                 })});
    EXPECT_EQ(code, 0);
}

TEST_F(MainWindow, MaximizingWithShiftHeldStretches) {
    int code = run_vexilant({}, {at_idle([] {
                                     headless_set_live_modifiers(MOD_SHIFT);
                                     headless_user_maximize();
                                 }),
                                 at_idle([] {
                                     EXPECT_EQ(app.display_mode, DISPLAY_STRETCHED);
                                     // The square is as wide as the screen is high, so (1920 -
                                     // 1080) / 2 = 420 columns stay free on its left.
                                     EXPECT_EQ(app.origin_x, 420);
                                     end_program();
                                 })});
    EXPECT_EQ(code, 0);
}

// A window system that reports a restore late, after fullscreen was entered again, must not
// have the fullscreen window sized to the rule bar.
TEST_F(MainWindow, LateRestoreReportInFullscreenKeepsTheScreenSize) {
    int code =
        run_vexilant({"-f"}, {at_idle([] { post_key('R'); }),
                              at_idle([] { post_message(WM_SIZE, SIZE_RESTORED, 1920, 1080); }), at_idle([] {
                                  Rect outer = headless_window_rect();
                                  EXPECT_EQ(outer.right, 1920);
                                  EXPECT_EQ(outer.bottom, 1080);
                                  EXPECT_TRUE(app.rulebar_visible);
                                  end_program();
                              })});
    EXPECT_EQ(code, 0);
}

// Minimized from tiled fullscreen: the run stops, and the sheet keeps its layout (the iconic
// window's rectangle lies off the screen and is not taken as a screen); restoring maximizes again
// and shows the current picture in its tile.
TEST_F(MainWindow, MinimizingInFullscreenKeepsTheSheet) {
    // The left click starts a run, which does not go idle by itself; minimizing at generation 70
    // stops it, and that is what lets the next at_idle stage come.
    int code = run_vexilant(
        {"-f"},
        {at_idle([] { post_click(true, 500, 500); }),
         when([] { return app.generation_total == 70.0; }, [] { headless_user_minimize(); }), at_idle([] {
             EXPECT_EQ(app.steps_left, 0u);
             EXPECT_EQ(app.updates_off, 0);
             EXPECT_EQ(headless_title(), "Sleeping");
             EXPECT_EQ(app.tile_count, 120);
             EXPECT_EQ(app.tiles_across, 15);
             EXPECT_EQ(app.origin_x, 7);
             EXPECT_EQ(app.origin_y, 32);
             headless_user_restore();
         }),
         at_idle([] {
             EXPECT_TRUE(headless_window_maximized());
             EXPECT_EQ(app.display_mode, DISPLAY_TILED);
             EXPECT_EQ(app.tile_count, 120);
             EXPECT_EQ(app.steps_left, 0u);
             // Tiles are numbered in reading order, 15 to a row. A tile_index of 70 would be
             // column 10 of row 4: x = 7 + 1270 = 1277 and y = 32 + 508 = 540.
             int32_t x = 7 + (app.tile_index % 15) * N;
             int32_t y = 32 + (app.tile_index / 15) * N;
             EXPECT_TRUE(canvas_shows(x, y, picture_of(app.cur_cells, N), N));
             end_program();
         })});
    EXPECT_EQ(code, 0);
}

// Leaving fullscreen fits the window to a rule bar shown meanwhile.
TEST_F(MainWindow, LeavingFullscreenFitsTheWindowToTheBar) {
    int code =
        run_vexilant({"-f"}, {at_idle([] { post_key('R'); }), at_idle([] { post_key(VK_F11); }), at_idle([] {
                                  Rect client = headless_client_rect();
                                  EXPECT_EQ(client.right, N);
                                  // In window mode the bar takes 16 rows below the picture, so the
                                  // client area grows from 127 to 143 rows and row N is the bar's
                                  // first.
                                  EXPECT_EQ(client.bottom, N + 16);
                                  EXPECT_EQ(canvas_pixel(0, N), 0x808080u);
                                  end_program();
                              })});
    EXPECT_EQ(code, 0);
}

TEST_F(MainWindow, RuleBarHiddenInFullscreenLeavesABlackStrip) {
    int code = run_vexilant({"-f"}, {at_idle([] { post_key('R'); }), at_idle([] {
                                         // In fullscreen the bar lies at the top of the screen.
                                         // The sheet starts at row 32, so the bar's 16 rows cover
                                         // no tile.
                                         EXPECT_EQ(canvas_pixel(0, 0), 0x808080u);
                                         post_key('R');
                                     }),
                                     at_idle([] {
                                         EXPECT_TRUE(canvas_all({0, 0, N, 16}, 0x000000));
                                         Rect client = headless_client_rect();
                                         EXPECT_EQ(client.bottom, 1080);  // not resized
                                         end_program();
                                     })});
    EXPECT_EQ(code, 0);
}

// ---- Left clicks on and off the rule bar ----

namespace {

enum ClickEffect { FLIPS_ENTRY, FLIPS_MIRROR, STARTS_RUN };

struct ClickCase {
    const char* name;
    bool fullscreen;
    bool bar_shown;
    int32_t x, y;
    ClickEffect effect;
    int entry;  // FLIPS_ENTRY
};

class RuleBarClick : public ProgramTest, public testing::WithParamInterface<ClickCase> {};

}  // namespace

TEST_P(RuleBarClick, ClickReachesItsButtonOrStartsARun) {
    const ClickCase& c = GetParam();
    std::vector<Stage> stages;
    // The bar starts hidden and R toggles it. The key goes in a stage before the click, because
    // where a click lands depends on the bar being shown.
    if (c.bar_shown) stages.push_back(at_idle([] { post_key('R'); }));
    stages.push_back(at_idle([c] { post_click(true, c.x, c.y); }));
    // A run keeps the program busy, so an at_idle stage would not come in the STARTS_RUN cases.
    // The next look after the click suits runs and buttons alike.
    stages.push_back(at_next_look([c] {
        uint8_t default_rule[10] = {0, 1, 1, 1, 0, 1, 0, 0, 0, 1};
        for (int d = 0; d < 10; ++d) {
            // All ten entries are compared, so a click that flips a neighbour fails too. In
            // FullscreenButton5 entry 5 goes from 1 to 0 and the others keep their values.
            bool flipped = c.effect == FLIPS_ENTRY && d == c.entry;
            EXPECT_EQ(app.rule_table[d], flipped ? 1 - default_rule[d] : default_rule[d]) << d;
        }
        EXPECT_EQ(app.mirror_mode, c.effect == FLIPS_MIRROR);
        EXPECT_EQ(is_run(app.steps_left), c.effect == STARTS_RUN);
        if (c.effect != STARTS_RUN) {
            EXPECT_EQ(headless_title(), "63");
        }
        end_program();
    }));
    // Both branches name the vector type, because a bare braced list cannot be an operand of the
    // conditional operator.
    EXPECT_EQ(
        run_vexilant(c.fullscreen ? std::vector<std::string>{"-f"} : std::vector<std::string>{}, stages), 0);
}

// The bar's edges decide most choices of x and y. In window mode it covers columns 0 to 126 and
// rows 127 to 142, so y 126 is still picture and 143 is past the bar. In fullscreen it covers rows
// 0 to 15, so 15 hits a button and 16 starts a run. The case names become test names and must
// therefore be unique.
INSTANTIATE_TEST_SUITE_P(
    Table, RuleBarClick,
    testing::Values(ClickCase{"WindowMirrorButton", false, true, 117, 130, FLIPS_MIRROR, 0},
                    ClickCase{"WindowGapAfterButton0", false, true, 11, 140, FLIPS_ENTRY, 0},
                    ClickCase{"WindowLastPixel", false, true, 126, 142, FLIPS_MIRROR, 0},
                    ClickCase{"WindowPictureAboveBar", false, true, 60, 126, STARTS_RUN, 0},
                    // Only the bar's own 16 rows are the bar, whatever lies below them.
                    ClickCase{"WindowJustBelowBar", false, true, 60, 143, STARTS_RUN, 0},
                    ClickCase{"WindowFarBelowBar", false, true, 60, 587, STARTS_RUN, 0},
                    ClickCase{"WindowLeftOfClient", false, true, -1, 130, STARTS_RUN, 0},
                    ClickCase{"FullscreenButton5", true, true, 60, 15, FLIPS_ENTRY, 5},
                    ClickCase{"FullscreenBelowBar", true, true, 60, 16, STARTS_RUN, 0},
                    ClickCase{"FullscreenRightOfBar", true, true, N, 5, STARTS_RUN, 0},
                    ClickCase{"WindowBarHidden", false, false, 11, 120, STARTS_RUN, 0},
                    ClickCase{"FullscreenBarHidden", true, false, 60, 5, STARTS_RUN, 0}),
    [](const testing::TestParamInfo<ClickCase>& info) { return info.param.name; });
