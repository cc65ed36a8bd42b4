// The program's run loop as a user meets it: start-up growth, runs, steps, pauses, tile bursts.
// SPDX-License-Identifier: MIT
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "behaviour/program_harness.h"
#include "engine/generation_step.h"
#include "engine/octant_store.h"

using namespace vexilant;

namespace {

// Start-up grows N / 2 = 63 generations, so the first idle stage of a default run finds generation
// 63 and a single step from there gives 64.
constexpr int32_t N = 127;
// Must equal the program's default rule: the expected cells and pictures are grown from it
// separately and then compared with what the program computed.
const char* const RULE = "12359";

using RunLoop = ProgramTest;

// A run counts steps_left down from STEPS_FOREVER. The tests look at it after a few hundred
// generations at most, so a margin of a million is ample, and 0, the idle value, does not pass.
bool is_run(uint32_t steps) { return steps > STEPS_FOREVER - 1000000u; }

// The journal's pause slices and empty busy looks, each look tagged with the generation count it
// saw: "look@5", "sleep:100", ...
std::vector<std::string> pause_trace(const std::deque<double>& look_generations) {
    // The journal does not know the generation count, so the n-th empty look in it is paired with
    // the n-th recorded count. The caller must have recorded from the very first look on. An extra
    // count at the end does no harm, but a missing one makes at() throw.
    std::vector<std::string> trace;
    size_t look = 0;
    for (const std::string& entry : headless_journal()) {
        // rfind with start position 0 can match at the very beginning alone, so this tests for the
        // prefix "sleep:".
        if (entry.rfind("sleep:", 0) == 0)
            trace.push_back(entry);
        else if (entry == "peek:empty")
            trace.push_back("look@" + std::to_string(static_cast<int>(look_generations.at(look++))));
    }
    return trace;
}

}  // namespace

TEST_F(RunLoop, StartUpGrowsHalfTheGridDrawsItAndTitlesTheCount) {
    int code = run_vexilant({}, {at_idle([] {
                                // The count is a floating-point number, but whole numbers of this
                                // size are held exactly, so comparing for equality is sound here
                                // and in the stage conditions below.
                                EXPECT_EQ(app.generation_total, 63.0);
                                EXPECT_EQ(app.steps_left, 0u);
                                EXPECT_EQ(headless_title(), "63");
                                EXPECT_EQ(cells_of(app.cur_cells, N), grown_cells(N, RULE, 63));
                                EXPECT_TRUE(canvas_shows(0, 0, grown_picture(N, RULE, 63), N));
                                // Start-up growth must not pass for a run. The journal keeps
                                // earlier titles too, so a "Stepping" that was later replaced by
                                // "63" would still be found.
                                EXPECT_FALSE(journal_has("title:Stepping"));
                                end_program();
                            })});
    EXPECT_EQ(code, 0);
}

// With one cell the growth is 1 / 2 = 0 generations, so no count is ever put into the title and
// the start cell is left as it was.
TEST_F(RunLoop, GridOfOneCellHasNoGrowthAndKeepsItsTitle) {
    int code = run_vexilant({"-s", "1"}, {at_idle([] {
                                EXPECT_EQ(app.generation_total, 0.0);
                                EXPECT_EQ(headless_title(), "Vexilant");
                                EXPECT_EQ(app.cur_cells[4], 1);
                                end_program();
                            })});
    EXPECT_EQ(code, 0);
}

TEST_F(RunLoop, PauseIsServedInSlicesWithTheQueueLookedAtBetween) {
    // Every look records the count it saw; the first idle look ends the recording.
    auto looks = std::make_shared<std::deque<double>>();
    // The condition doubles as the recorder: it is asked at each look and stores the count before
    // it answers. It turns true when no steps are left, and end_program then serves as the action.
    int code = run_vexilant({"-p", "250"}, {when(
                                               [looks] {
                                                   looks->push_back(app.generation_total);
                                                   return app.steps_left == 0;
                                               },
                                               end_program)});
    // ASSERT, since a trace from a failed run would not be worth comparing.
    ASSERT_EQ(code, 0);
    std::vector<std::string> trace = pause_trace(*looks);
    // Generation 1 arms the pause; each later one waits 100 + 100 + 50 ms and follows the last
    // slice without another look; the last growth generation arms a pause it leaves pending.
    std::vector<std::string> want = {"look@0"};
    // Generations 1 to 62 add six entries each, so with the first look the trace has 1 + 62 * 6 =
    // 373 entries. Generation 63 adds none, because its pause is still pending when the program
    // goes idle.
    for (int g = 1; g < 63; ++g) {
        std::string at = "look@" + std::to_string(g);
        want.insert(want.end(), {at, "sleep:100", at, "sleep:100", at, "sleep:50"});
    }
    EXPECT_EQ(trace, want);
}

TEST_F(RunLoop, LastGrowthGenerationArmsThePauseOfTheFirstStep) {
    auto idle_clock = std::make_shared<uint32_t>(0);
    int code = run_vexilant({"-p", "500"}, {at_idle([idle_clock] {
                                                // The pause belongs to the time before the next
                                                // generation, not after the last one, so the full
                                                // 500 ms are still owed while the program is idle.
                                                EXPECT_EQ(app.sleep_left, 500);
                                                // Dropping the slices served during growth leaves
                                                // just those of the coming step to be counted.
                                                headless_clear_journal();
                                                *idle_clock = headless_clock();
                                                post_click(false, 10, 10);
                                            }),
                                            at_idle([idle_clock] {
                                                EXPECT_EQ(app.generation_total, 64.0);
                                                EXPECT_EQ(headless_title(), "64");
                                                int sleeps = 0;
                                                for (const std::string& e : headless_journal())
                                                    if (e == "sleep:100") ++sleeps;
                                                // 500 ms in slices of 100 make five. More than five
                                                // would mean that generation 64 also served the
                                                // pause it armed itself.
                                                EXPECT_EQ(sleeps, 5);
                                                // At least 500, not exactly, because the clock may
                                                // also move for other reasons. The unsigned
                                                // difference stays right if the clock wraps around.
                                                EXPECT_GE(headless_clock() - *idle_clock, 500u);
                                                end_program();
                                            })});
    EXPECT_EQ(code, 0);
}

// During growth the program is already stepping and drawing, so a left click acts like the second
// click of a drawn run: it hides the drawing and lets the steps go on without end. From idle, a
// first left click starts a run that is drawn.
TEST_F(RunLoop, ClickDuringGrowthStartsARunWithDrawingOff) {
    int code =
        run_vexilant({}, {when([] { return app.generation_total == 10.0; }, [] { post_click(true, 60, 60); }),
                          when([] { return app.generation_total == 200.0; },
                               [] {
                                   EXPECT_EQ(app.updates_off, 1);
                                   EXPECT_TRUE(is_run(app.steps_left));
                                   EXPECT_EQ(headless_title(), "Stepping");
                                   // The last picture drawn is the one before the click.
                                   EXPECT_TRUE(canvas_shows(0, 0, grown_picture(N, RULE, 10), N));
                                   end_program();
                               })});
    EXPECT_EQ(code, 0);
}

// Takes the mouse through its three effects in order: the first left click starts a drawn run, the
// second hides it, and the right click ends it with one more generation, which is drawn. hidden_at
// and stopped_at carry the counts between stages, since the generation at which the picture is
// presented is not fixed in advance.
TEST_F(RunLoop, LeftLeftRightFromIdleRunsHidesThenDrawsOneMore) {
    auto hidden_at = std::make_shared<int>(0);  // the last generation drawn
    auto stopped_at = std::make_shared<int>(0);
    int code = run_vexilant(
        {}, {at_idle([] { post_click(true, 60, 60); }),
             presented_when([] { return app.generation_total >= 68.0; },
                            [hidden_at] {
                                *hidden_at = static_cast<int>(app.generation_total);
                                // This stage waits for a presented picture at 68 or later, so that
                                // canvas and count belong to the same generation. That count is
                                // kept as the last one drawn before the next click hides the run.
                                EXPECT_EQ(app.updates_off, 0);
                                EXPECT_TRUE(canvas_shows(0, 0, grown_picture(N, RULE, *hidden_at), N));
                                post_click(true, 60, 60);
                            }),
             when([hidden_at] { return app.generation_total == *hidden_at + 15.0; },
                  [hidden_at, stopped_at] {
                      *stopped_at = static_cast<int>(app.generation_total);
                      EXPECT_EQ(app.updates_off, 1);
                      EXPECT_EQ(headless_title(), "Stepping");
                      // Fifteen generations later the canvas must still hold the old picture,
                      // which shows that the steps were computed but not drawn.
                      EXPECT_TRUE(canvas_shows(0, 0, grown_picture(N, RULE, *hidden_at), N));
                      post_click(false, 60, 60);
                  }),
             at_idle([stopped_at] {
                 // Exactly one more: with the last hidden generation at 83, for example, the
                 // program would go idle at 84 with drawing on again.
                 EXPECT_EQ(app.generation_total, *stopped_at + 1.0);
                 EXPECT_EQ(app.updates_off, 0);
                 EXPECT_EQ(headless_title(), std::to_string(*stopped_at + 1));
                 EXPECT_TRUE(canvas_shows(0, 0, grown_picture(N, RULE, *stopped_at + 1), N));
                 end_program();
             })});
    EXPECT_EQ(code, 0);
}

// The right click does not stop the run on the spot but leaves one step to do, so a click at
// generation 70 ends at 71.
TEST_F(RunLoop, RightClickDuringADrawnRunDrawsExactlyOneMore) {
    int code = run_vexilant(
        {}, {at_idle([] { post_click(true, 5, 5); }),
             when([] { return app.generation_total == 70.0; }, [] { post_click(false, 5, 5); }), at_idle([] {
                 EXPECT_EQ(app.generation_total, 71.0);
                 EXPECT_EQ(headless_title(), "71");
                 EXPECT_TRUE(canvas_shows(0, 0, grown_picture(N, RULE, 71), N));
                 end_program();
             })});
    EXPECT_EQ(code, 0);
    // The final title "71" replaced the run's title, so the journal is searched for proof that
    // "Stepping" was shown in between.
    EXPECT_TRUE(journal_has("title:Stepping"));
}

// On 1920 x 1080 a right click in tiled fullscreen computes one generation per tile, each into the
// next tile and without pauses, and ends in the tile where it started.
TEST_F(RunLoop, TiledBurstFillsEveryTileOnceWithoutPauses) {
    // The burst has as many steps as there are tiles: 63 + 120 = 183 generations, and the tile
    // index goes from 63 once round to 63. Generation g below 120 lies in tile g, later ones in
    // tile g - 120, so tile 0 gets 120 and tile 63 has its old picture replaced by 183.
    int code = run_vexilant({"-f", "-p", "100"},
                            {at_idle([] {
                                 EXPECT_EQ(app.tile_count, 120);
                                 EXPECT_EQ(app.tile_index, 63);
                                 post_click(false, 500, 500);
                             }),
                             at_idle([] {
                                 EXPECT_EQ(app.generation_total, 183.0);
                                 EXPECT_EQ(app.tile_index, 63);
                                 EXPECT_EQ(headless_title(), "183");
                                 auto tile = [](int index, int generation) {
                                     int32_t x = 7 + (index % 15) * N, y = 32 + (index / 15) * N;
                                     return canvas_shows(x, y, grown_picture(N, RULE, generation), N);
                                 };
                                 EXPECT_TRUE(tile(64, 64));
                                 EXPECT_TRUE(tile(119, 119));
                                 EXPECT_TRUE(tile(0, 120));
                                 EXPECT_TRUE(tile(63, 183));
                                 end_program();
                             })});
    EXPECT_EQ(code, 0);
    // The journal was not cleared, so this covers the growth at start as well: in tiled fullscreen
    // that must not pause either, in spite of -p 100.
    for (const std::string& entry : headless_journal()) EXPECT_NE(entry.rfind("sleep:", 0), 0u) << entry;
}

// The burst is stopped at 73 of 183. The title is written when stepping comes to its end, which
// this burst does not reach, so the old "63" stays although the window shows generation 73.
TEST_F(RunLoop, LeavingFullscreenCutsABurstShort) {
    int code = run_vexilant(
        {"-f"}, {at_idle([] { post_click(false, 500, 500); }),
                 when([] { return app.generation_total == 73.0; }, [] { post_key(VK_F11); }), at_idle([] {
                     EXPECT_EQ(app.display_mode, DISPLAY_WINDOW);
                     EXPECT_EQ(app.generation_total, 73.0);
                     EXPECT_EQ(headless_title(), "63");  // left unchanged
                     Rect client = headless_client_rect();
                     EXPECT_EQ(client.right, N);
                     EXPECT_EQ(client.bottom, N);
                     EXPECT_TRUE(canvas_shows(0, 0, grown_picture(N, RULE, 73), N));
                     end_program();
                 })});
    EXPECT_EQ(code, 0);
}

// A burst not yet begun (steps_left equal to tile_count) is not cut short: it goes on in window mode.
TEST_F(RunLoop, LeavingFullscreenBeforeABurstBeginsKeepsIt) {
    // Both messages are posted in one stage, so F11 is handled before the burst has computed
    // anything. All 120 steps are still to do and all are done: 63 + 120 = 183, against the 73 of
    // the test above.
    int code = run_vexilant({"-f"}, {at_idle([] {
                                         post_click(false, 500, 500);
                                         post_key(VK_F11);
                                     }),
                                     at_idle([] {
                                         EXPECT_EQ(app.display_mode, DISPLAY_WINDOW);
                                         EXPECT_EQ(app.generation_total, 183.0);
                                         EXPECT_EQ(headless_title(), "183");
                                         end_program();
                                     })});
    EXPECT_EQ(code, 0);
}

TEST_F(RunLoop, LeavingFullscreenKeepsARunGoing) {
    int code = run_vexilant(
        {"-f"}, {at_idle([] { post_click(true, 500, 500); }),
                 when([] { return app.generation_total == 70.0; }, [] { post_key(VK_ESCAPE); }),
                 presented_when([] { return app.generation_total >= 90.0; },
                                [] {
                                    EXPECT_EQ(app.display_mode, DISPLAY_WINDOW);
                                    EXPECT_TRUE(is_run(app.steps_left));
                                    // The stage takes the first picture presented at 90 or later,
                                    // so the expected picture is grown from the count found and
                                    // not from a fixed number.
                                    const int shown = static_cast<int>(app.generation_total);
                                    EXPECT_TRUE(canvas_shows(0, 0, grown_picture(N, RULE, shown), N));
                                    end_program();
                                })});
    EXPECT_EQ(code, 0);
}

// The second left click turns drawing off first, so that minimizing has both a run to stop and a
// drawing state to put back. The last stage then checks that restoring brings back the window but
// neither the run nor a new title.
TEST_F(RunLoop, MinimizingStopsTheRunAndRestoringDoesNotRestartIt) {
    int code = run_vexilant(
        {},
        {at_idle([] { post_click(true, 5, 5); }),
         when([] { return app.generation_total == 66.0; }, [] { post_click(true, 5, 5); }),  // drawing off
         when([] { return app.generation_total == 70.0; }, [] { headless_user_minimize(); }), at_idle([] {
             // That this stage comes at all is part of the test: an endless run would keep the
             // program from going idle.
             EXPECT_EQ(app.steps_left, 0u);
             EXPECT_EQ(app.updates_off, 0);
             EXPECT_EQ(headless_title(), "Sleeping");
             headless_user_restore();
         }),
         at_idle([] {
             EXPECT_EQ(app.steps_left, 0u);
             EXPECT_EQ(app.generation_total, 70.0);
             EXPECT_EQ(headless_title(), "Sleeping");
             EXPECT_FALSE(headless_window_minimized());
             Rect client = headless_client_rect();
             EXPECT_EQ(client.right, N);
             EXPECT_EQ(client.bottom, N);
             end_program();
         })});
    EXPECT_EQ(code, 0);
}

// tool_busy holds off auto-repeated tool keys; only an idle wait that really waited, or a busy
// look that found the queue empty, shows the repeats are gone.
TEST_F(RunLoop, ToolBusyClearsOnlyAfterARealWaitOrAnEmptyQueue) {
    // Set before the program starts and expected to last until its first idle stage. The one-cell
    // grid has no growth, so no busy look can clear the flag in between.
    app.tool_busy = true;
    post_key('K');  // waiting already: taking it needs no wait
    auto seen_at_second_look = std::make_shared<int>(-1);
    int code = run_vexilant({"-s", "1"}, {at_idle([] {
                                              EXPECT_TRUE(app.tool_busy);
                                              // Posted while the program is about to wait, so this
                                              // key ends a real wait, and the flag must be clear
                                              // at the next idle stage.
                                              post_key('K');
                                          }),
                                          at_idle([] {
                                              EXPECT_FALSE(app.tool_busy);
                                              post_click(false, 0, 0);  // one generation: the loop turns busy
                                          }),
                                          [](HeadlessLook look) {
                                              // A stage that returns false stays in place and is
                                              // asked again at the next look. This one lets other
                                              // kinds of look pass until the busy one caused by
                                              // the click.
                                              if (look != HEADLESS_BUSY_PEEK) return false;
                                              app.tool_busy = true;
                                              post_key('K');  // the look finds a message: not cleared yet
                                              return true;
                                          },
                                          [seen_at_second_look](HeadlessLook) {
                                              *seen_at_second_look = app.tool_busy ? 1 : 0;
                                              return true;
                                          },
                                          at_idle([] {
                                              EXPECT_FALSE(app.tool_busy);
                                              end_program();
                                          })});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(*seen_at_second_look, 1);
}

// Drawing off: the generations follow each other without a single pause slice, even with -p.
TEST_F(RunLoop, RunWithDrawingOffNeverPauses) {
    // The click at generation 10 hides the drawing. Clearing the journal at 12 removes the pauses
    // served up to then, so the 288 generations up to 300 must pass without a slice.
    int code = run_vexilant(
        {"-p", "100"}, {when([] { return app.generation_total == 10.0; }, [] { post_click(true, 60, 60); }),
                        // The pause armed by the last drawn generation is served before the 11th.
                        when([] { return app.generation_total == 12.0; }, [] { headless_clear_journal(); }),
                        when([] { return app.generation_total == 300.0; },
                             [] {
                                 EXPECT_EQ(app.updates_off, 1);
                                 EXPECT_TRUE(is_run(app.steps_left));
                                 end_program();
                             })});
    EXPECT_EQ(code, 0);
    // Without this check an empty journal would let the loop below pass with nothing examined.
    EXPECT_FALSE(headless_journal().empty());
    for (const std::string& entry : headless_journal()) EXPECT_NE(entry.rfind("sleep:", 0), 0u) << entry;
}

// Tiled fullscreen where only one tile fits shows the stretched square; tile_count stays 0, so a
// right click computes a single generation, not a burst.
TEST_F(RunLoop, OneTileScreenStepsOneGenerationAtATime) {
    // A grid of 127 fits once into 200 and once into 150, so a single tile is left and the square
    // takes over, with side 150 and (200 - 150) / 2 = 25 columns on its left. The display mode
    // itself stays tiled, so it is tile_count that tells the two layouts apart.
    headless_set_screen_size(200, 150);
    int code = run_vexilant({"-f"}, {at_idle([] {
                                         EXPECT_EQ(app.display_mode, DISPLAY_TILED);
                                         EXPECT_EQ(app.tile_count, 0);
                                         EXPECT_EQ(app.origin_x, 25);
                                         EXPECT_EQ(app.tile_extent, 150);
                                         post_click(false, 5, 5);
                                     }),
                                     at_idle([] {
                                         EXPECT_EQ(app.generation_total, 64.0);
                                         EXPECT_EQ(headless_title(), "64");
                                         end_program();
                                     })});
    EXPECT_EQ(code, 0);
}

// A cell edit during a run leaves the run going, and the next generation grows from the edit.
TEST_F(RunLoop, RunGoesOnFromTheEditedCells) {
    // Takes a copy of the cells right after the edit, steps the copy once by hand and compares the
    // result with the program's next generation.
    auto edited = std::make_shared<std::vector<uint8_t>>();
    int code = run_vexilant(
        {}, {at_idle([] { post_click(true, 5, 5); }),
             when([] { return app.generation_total == 70.0; }, [] { post_key('X'); }), at_next_look([edited] {
                 // Still 70: the key was handled between two looks without a generation in
                 // between. The cells copied here are therefore the edited generation 70, the
                 // input of generation 71.
                 EXPECT_EQ(app.generation_total, 70.0);
                 edited->assign(app.cur_cells, app.cur_cells + octant_buffer_size(N));
             }),
             at_next_look([edited] {
                 EXPECT_EQ(app.generation_total, 71.0);
                 EXPECT_TRUE(is_run(app.steps_left));
                 std::vector<uint8_t> next(edited->size(), 0);
                 // Uses the program's own rule table but a separate zeroed buffer of the same
                 // size, so the program's cells are not touched by the check.
                 step_octant(next.data(), edited->data(), N, app.rule_table, false);
                 EXPECT_EQ(cells_of(app.cur_cells, N), cells_of(next.data(), N));
                 // Guards the test itself: if the edit made no difference to generation 71, the
                 // comparison above would prove nothing.
                 EXPECT_NE(cells_of(app.cur_cells, N), grown_cells(N, RULE, 71));
             }),
             presented_when([] { return true; },
                            [] {
                                // The expected picture is made from the present cells, because
                                // grown_picture knows nothing of the edit.
                                EXPECT_TRUE(canvas_shows(0, 0, picture_of(app.cur_cells, N), N));
                                end_program();
                            })});
    EXPECT_EQ(code, 0);
}

// In window mode the tile counter counts drawn generations on; a long drawn run must not overflow it.
TEST_F(RunLoop, TileCounterWrapsInsteadOfOverflowing) {
    int code = run_vexilant({"-s", "9"}, {at_idle([] {
                                              // The counter is put at its largest value, so the
                                              // one drawn step must bring it to 0. Adding 1 to it
                                              // would overflow a signed integer, which is
                                              // undefined in C++.
                                              app.tile_index = INT32_MAX;
                                              post_key(VK_SPACE);
                                          }),
                                          at_idle([] {
                                              EXPECT_EQ(app.tile_index, 0);
                                              // A grid of 9 grows 9 / 2 = 4 generations at start,
                                              // and the space key adds one. This proves that the
                                              // step was really taken and the counter not merely
                                              // reset.
                                              EXPECT_EQ(app.generation_total, 5.0);
                                              end_program();
                                          })});
    EXPECT_EQ(code, 0);
}
