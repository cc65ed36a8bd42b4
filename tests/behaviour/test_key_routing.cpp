// The key routing table: every routed key with the modifiers it reads, and keys with no row.
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "behaviour/program_harness.h"
#include "control/help_text.h"
#include "engine/cell_picture.h"
#include "output/bmp_file.h"
#include "support/file_bytes.h"

using namespace vexilant;

namespace {

// With no arguments in any row, the program must start on a grid of this size with RULE. The
// centre cell lies N / 2 = 63 cells from each edge, which is why the start-up growth leaves 63
// generations and the title "63".
constexpr int32_t N = 127;
const char* const RULE = "12359";
// The outer rectangle of the captioned start window: its corner at (100, 100), and a client area
// of exactly N x N pixels inside the frame. Cases that leave and come back to this window compare
// its edges with these values.
constexpr Rect START_RECT = {100, 100, 100 + N + HEADLESS_FRAME_WIDTH, 100 + N + HEADLESS_FRAME_HEIGHT};
constexpr RgbValue BAR_GREY = 0x808080;

// One press as post_key takes it. The rows set system_key exactly where the modifiers contain ALT.
struct KeyPress {
    uint32_t key;
    uint32_t modifiers;
    bool system_key;
};

// Tells the test which look runs the check. NEXT_LOOK suits effects finished while the key is
// handled, and also a run, which keeps the loop busy. WHEN_IDLE waits until the loop has computed
// what the key asked for.
enum CheckWhen { NEXT_LOOK, WHEN_IDLE };

// One row of the table. The check runs inside the program, while its window and app still hold the
// result. The setup runs before the program exists, so it can only prepare the headless backend.
struct KeyCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<KeyPress> before;  // pressed first, each settled before the next
    KeyPress key;
    CheckWhen check_when;
    std::function<void()> check;
    // The empty default lets a row leave this out; the test calls it only if it holds a function.
    std::function<void()> setup = {};  // scripted dialog answers, the cursor: before the program starts
};

// The expected cells after start-up. The octant holds y * (y + 1) / 2 + x for 0 <= x <= y <= 63,
// so there are 64 * 65 / 2 = 2080 cells, the centre cell first.
std::vector<uint8_t> grown63() { return grown_cells(N, RULE, 63); }

// Takes its argument by value, so flipping works on a copy. The flip relies on cells being exactly
// 0 or 1.
std::vector<uint8_t> inverted(std::vector<uint8_t> cells) {
    for (uint8_t& cell : cells) cell ^= 1;
    return cells;
}

// dst(x, y) = src(h - y, h - x) on cells listed in storage order.
std::vector<uint8_t> dual(const std::vector<uint8_t>& cells) {
    int32_t h = N / 2;
    // Rows of the triangle lie one after another, row y holding y + 1 cells: (1, 2) is at 2 * 3 /
    // 2 + 1 = 4.
    auto index = [](int32_t x, int32_t y) { return static_cast<size_t>(y * (y + 1) / 2 + x); };
    std::vector<uint8_t> out(cells.size());
    // Because x <= y, h - y <= h - x holds too, so the source is also inside the octant. With h =
    // 63, (10, 20) at index 220 takes (43, 53) at index 1474, and the centre (0, 0) takes the
    // corner (63, 63), the last cell at 2079.
    for (int32_t y = 0; y <= h; ++y)
        for (int32_t x = 0; x <= y; ++x) out[index(x, y)] = cells[index(h - y, h - x)];
    return out;
}

// A run in progress may already have used up some steps, so a margin of a million below
// STEPS_FOREVER still counts as a run. An idle program, with 0 steps left, does not.
bool is_run(uint32_t steps) { return steps > STEPS_FOREVER - 1000000u; }

// The height is that of the client area: N alone, or N + 16 = 143 with the rule bar. The top edge
// must stay at 100, so a height change may move only the bottom edge.
void expect_window_mode_client(int32_t height) {
    Rect client = headless_client_rect();
    EXPECT_EQ(client.right, N);
    EXPECT_EQ(client.bottom, height);
    EXPECT_EQ(headless_window_rect().top, 100);
    EXPECT_EQ(headless_window_rect().bottom - headless_window_rect().top, height + HEADLESS_FRAME_HEIGHT);
}

// Compares all ten entries, so a digit wrongly switched on fails as surely as a missing one. For
// "123459", entries 1 to 5 and 9 must be 1, and 0, 6, 7 and 8 must be 0.
void expect_rule(const char* digits_on) {
    for (int d = 0; d < 10; ++d) {
        bool on = std::string(digits_on).find(static_cast<char>('0' + d)) != std::string::npos;
        EXPECT_EQ(app.rule_table[d], on ? 1 : 0) << "entry " << d;
    }
}

// Nothing but the system's handling: the state is the one the start-up growth left.
void expect_untouched() {
    EXPECT_EQ(cells_of(app.cur_cells, N), grown63());
    expect_rule(RULE);
    EXPECT_FALSE(app.mirror_mode);
    EXPECT_FALSE(app.rulebar_visible);
    EXPECT_EQ(app.display_mode, DISPLAY_WINDOW);
    EXPECT_EQ(app.steps_left, 0u);
    EXPECT_EQ(headless_title(), "63");
    EXPECT_TRUE(headless_message_boxes().empty());
    EXPECT_TRUE(headless_window_exists());
}

// Both full-screen modes are maximized and have no caption; only display_mode tells tiled from
// stretched.
void expect_display(DisplayMode mode) {
    EXPECT_EQ(app.display_mode, mode);
    EXPECT_EQ(headless_window_maximized(), mode != DISPLAY_WINDOW);
    EXPECT_EQ((headless_window_style() & WS_CAPTION) != 0, mode == DISPLAY_WINDOW);
}

// Start-up left generation 63, so one step gives 64. Use it with WHEN_IDLE: an earlier look could
// come before the step is computed and drawn.
void expect_one_step() {
    EXPECT_EQ(app.generation_total, 64.0);
    EXPECT_EQ(headless_title(), "64");
    EXPECT_TRUE(canvas_shows(0, 0, grown_picture(N, RULE, 64), N));
}

// The cells are checked against an independent inversion, then the window against the cells, so an
// edit that forgot to repaint fails on the second line.
void expect_inverted_cells() {
    EXPECT_EQ(cells_of(app.cur_cells, N), inverted(grown63()));
    EXPECT_TRUE(canvas_shows(0, 0, picture_of(app.cur_cells, N), N));
}

// Unlike an inversion, this leaves the cells as grown. Only the colours they are shown in change
// places: live cells turn black and dead ones white.
void expect_swapped_colors() {
    EXPECT_EQ(cells_of(app.cur_cells, N), grown63());
    EXPECT_EQ(app.color0, 0xFFFFFFu);
    EXPECT_EQ(app.color1, 0x000000u);
    EXPECT_EQ(app.image_info->palette[0], 0xFFFFFFu);
    EXPECT_TRUE(canvas_shows(0, 0, grown_picture(N, RULE, 63), N, 0xFFFFFF, 0x000000));
}

// The random cells cannot be predicted, so the check asks only that they differ from the grown
// ones and that the window shows whatever they now are.
void expect_random_fill() {
    EXPECT_FALSE(app.seed_pending);
    EXPECT_NE(cells_of(app.cur_cells, N), grown63());
    EXPECT_TRUE(canvas_shows(0, 0, picture_of(app.cur_cells, N), N));
}

// The size is asserted first because the lines below read box 0. A failing ASSERT leaves only this
// function, so the stage that called it still goes on to end the program.
void expect_help_box() {
    ASSERT_EQ(headless_message_boxes().size(), 1u);
    EXPECT_EQ(headless_message_boxes()[0].caption, help_caption);
    EXPECT_EQ(headless_message_boxes()[0].text, help_text);
    EXPECT_TRUE(headless_message_boxes()[0].fixed_pitch);
}

// The cursor over client pixel (x, y) of the captioned window at (100, 100).
void cursor_over_client(int32_t x, int32_t y) {
    // Client pixels become screen pixels by adding the window corner and the frame's left and top
    // parts. This holds only while the window is where START_RECT puts it.
    headless_set_cursor_pos({100 + HEADLESS_FRAME_LEFT + x, 100 + HEADLESS_FRAME_TOP + y});
}

// Scripts one answer for the colour dialog; a key that opens two dialogs needs two calls, in
// dialog order. A ColorRef keeps red in its low byte while an RgbValue keeps it in the high one,
// so 0x0000FF here arrives in app as 0xFF0000.
void answer_color(bool confirm, ColorRef color) {
    HeadlessColorAnswer answer{};
    answer.confirm = confirm;
    answer.color = color;
    headless_answer_color(answer);
}

// A screen tool changed the window's pixels, and only them: the cells are the grown ones.
void expect_screen_changed() {
    EXPECT_EQ(cells_of(app.cur_cells, N), grown63());
    EXPECT_FALSE(canvas_shows(0, 0, grown_picture(N, RULE, 63), N));
}

// The setup that scripts the save dialog and the check that reads the file both call this, so they
// agree on the path.
std::string export_file() { return testing::TempDir() + "vexilant-key-routing-export.bmp"; }

constexpr uint32_t CTRL = MOD_CONTROL;
constexpr uint32_t SHIFT = MOD_SHIFT;
constexpr uint32_t ALT = MOD_ALT;

// The static table is built on the first call and then kept, so the returned reference stays
// valid. Its checks are only stored here; they run later, inside the program. Where several keys
// share an operation, they share one check function.
const std::vector<KeyCase>& key_cases() {
    static const std::vector<KeyCase> cases = {
        // Rule digits: set, or clear with Ctrl, while the bar is hidden; flip while it is shown.
        {"Digit4SetsEntry", {}, {}, {'4', 0, false}, NEXT_LOOK, [] { expect_rule("123459"); }},
        {"CtrlDigit5ClearsEntry", {}, {}, {'5', CTRL, false}, NEXT_LOOK, [] { expect_rule("1239"); }},
        {"Numpad4SetsEntry", {}, {}, {VK_NUMPAD0 + 4, 0, false}, NEXT_LOOK, [] { expect_rule("123459"); }},
        {"CtrlNumpad1ClearsEntry",
         {},
         {},
         {VK_NUMPAD0 + 1, CTRL, false},
         NEXT_LOOK,
         [] { expect_rule("2359"); }},
        {"Digit1FlipsEntryWithBarShown",
         {},
         {{'R', 0, false}},
         {'1', 0, false},
         NEXT_LOOK,
         [] { expect_rule("2359"); }},
        {"CtrlDigit4FlipsEntryWithBarShown",
         {},
         {{'R', 0, false}},
         {'4', CTRL, false},
         NEXT_LOOK,
         [] {
             // With the bar hidden, Ctrl+4 would clear an entry that is already off and leave
             // "12359". Entry 4 coming on shows that the visible bar makes the key flip and Ctrl
             // no longer matters.
             expect_rule("123459");
             EXPECT_EQ(canvas_pixel(52, N + 12), 0x000000u);  // button 4 now black
         }},
        // Mirror mode.
        {"MTurnsMirrorOn", {}, {}, {'M', 0, false}, NEXT_LOOK, [] { EXPECT_TRUE(app.mirror_mode); }},
        {"MTwiceTurnsItOff",
         {},
         {{'M', 0, false}},
         {'M', 0, false},
         NEXT_LOOK,
         [] { EXPECT_FALSE(app.mirror_mode); }},
        {"CtrlMKeepsItOn",
         {},
         {{'M', 0, false}},
         {'M', CTRL, false},
         NEXT_LOOK,
         [] { EXPECT_TRUE(app.mirror_mode); }},
        {"NumpadDecimalTurnsMirrorOn",
         {},
         {},
         {VK_DECIMAL, 0, false},
         NEXT_LOOK,
         [] { EXPECT_TRUE(app.mirror_mode); }},
        // Rule bar: the window grows by 16 pixels and back.
        {"RShowsBarAndGrowsWindow",
         {},
         {},
         {'R', 0, false},
         NEXT_LOOK,
         [] {
             // The bar takes the 16 rows below the picture, 127 to 142. The last check makes sure
             // that growing the window left the picture above it intact.
             EXPECT_TRUE(app.rulebar_visible);
             expect_window_mode_client(N + 16);
             EXPECT_EQ(canvas_pixel(0, N), BAR_GREY);
             EXPECT_EQ(canvas_pixel(1, N + 1), 0xFFFFFFu);  // button 0, entry off
             EXPECT_TRUE(canvas_shows(0, 0, grown_picture(N, RULE, 63), N));
         }},
        {"RTwiceRestoresWindow",
         {},
         {{'R', 0, false}},
         {'R', 0, false},
         NEXT_LOOK,
         [] {
             // Hiding the bar must give back exactly the pixels that showing it added, or the
             // window would creep with each pair of presses.
             EXPECT_FALSE(app.rulebar_visible);
             expect_window_mode_client(N);
             Rect outer = headless_window_rect();
             EXPECT_EQ(outer.left, START_RECT.left);
             EXPECT_EQ(outer.right, START_RECT.right);
             EXPECT_EQ(outer.bottom, START_RECT.bottom);
         }},
        {"NumpadDivideShowsBar",
         {},
         {},
         {VK_DIVIDE, 0, false},
         NEXT_LOOK,
         [] {
             EXPECT_TRUE(app.rulebar_visible);
             expect_window_mode_client(N + 16);
         }},
        // Cell edits, and Ctrl+I: the colours swap, the cells stay.
        {"IInvertsCells", {}, {}, {'I', 0, false}, NEXT_LOOK, expect_inverted_cells},
        {"NumpadMultiplyInvertsCells", {}, {}, {VK_MULTIPLY, 0, false}, NEXT_LOOK, expect_inverted_cells},
        {"CtrlISwapsColors", {}, {}, {'I', CTRL, false}, NEXT_LOOK, expect_swapped_colors},
        {"CtrlNumpadMultiplySwapsColors",
         {},
         {},
         {VK_MULTIPLY, CTRL, false},
         NEXT_LOOK,
         expect_swapped_colors},
        {"ShiftEFlipsCentreCell",
         {},
         {},
         {'E', SHIFT, false},
         NEXT_LOOK,
         [] {
             // Storage index 0 is the centre cell, which the window shows at (63, 63), since N / 2
             // = 63.
             std::vector<uint8_t> want = grown63();
             want[0] ^= 1;
             EXPECT_EQ(cells_of(app.cur_cells, N), want);
             EXPECT_EQ(canvas_pixel(63, 63), want[0] ? 0xFFFFFFu : 0x000000u);
         }},
        {"XFillsAtRandom", {}, {}, {'X', 0, false}, NEXT_LOOK, expect_random_fill},
        {"NumpadSubtractFillsAtRandom", {}, {}, {VK_SUBTRACT, 0, false}, NEXT_LOOK, expect_random_fill},
        {"DMakesTheDual",
         {},
         {},
         {'D', 0, false},
         NEXT_LOOK,
         [] {
             // Only the cells have an independent reference here; the window is then compared with
             // the cells.
             EXPECT_EQ(cells_of(app.cur_cells, N), dual(grown63()));
             EXPECT_TRUE(canvas_shows(0, 0, picture_of(app.cur_cells, N), N));
         }},
        // Enter runs; with Ctrl, Shift or Alt it switches the display (Shift: stretched).
        {"EnterStartsARun",
         {},
         {},
         {VK_RETURN, 0, false},
         NEXT_LOOK,
         [] {
             // This is looked at while the run is under way, as the loop does not go idle after
             // plain Enter. The display mode shows that Enter without a modifier did not switch to
             // full screen.
             EXPECT_TRUE(is_run(app.steps_left));
             EXPECT_EQ(app.updates_off, 0);
             EXPECT_EQ(headless_title(), "Stepping");
             EXPECT_EQ(app.display_mode, DISPLAY_WINDOW);
         }},
        {"CtrlEnterEntersTiled",
         {},
         {},
         {VK_RETURN, CTRL, false},
         NEXT_LOOK,
         [] { expect_display(DISPLAY_TILED); }},
        {"ShiftEnterEntersStretched",
         {},
         {},
         {VK_RETURN, SHIFT, false},
         NEXT_LOOK,
         [] { expect_display(DISPLAY_STRETCHED); }},
        {"CtrlShiftEnterEntersStretched",
         {},
         {},
         {VK_RETURN, CTRL | SHIFT, false},
         NEXT_LOOK,
         [] { expect_display(DISPLAY_STRETCHED); }},
        {"AltEnterEntersTiled",
         {},
         {},
         {VK_RETURN, ALT, true},
         NEXT_LOOK,
         [] { expect_display(DISPLAY_TILED); }},
        {"AltShiftEnterEntersStretched",
         {},
         {},
         {VK_RETURN, ALT | SHIFT, true},
         NEXT_LOOK,
         [] { expect_display(DISPLAY_STRETCHED); }},
        {"CtrlEnterLeavesFullscreen",
         {},
         {{VK_F11, 0, false}},
         {VK_RETURN, CTRL, false},
         NEXT_LOOK,
         [] { expect_display(DISPLAY_WINDOW); }},
        {"ShiftEnterLeavesFullscreen",
         {},
         {{VK_F11, 0, false}},
         {VK_RETURN, SHIFT, false},
         NEXT_LOOK,
         [] { expect_display(DISPLAY_WINDOW); }},
        // F11 and Esc.
        {"F11EntersTiled",
         {},
         {},
         {VK_F11, 0, false},
         NEXT_LOOK,
         [] {
             expect_display(DISPLAY_TILED);
             EXPECT_EQ(app.tile_count, 120);
             EXPECT_EQ(app.tile_index, 0);
         }},
        {"ShiftF11EntersStretched",
         {},
         {},
         {VK_F11, SHIFT, false},
         NEXT_LOOK,
         [] { expect_display(DISPLAY_STRETCHED); }},
        {"F11TwiceRestoresTheWindow",
         {},
         {{VK_F11, 0, false}},
         {VK_F11, 0, false},
         NEXT_LOOK,
         [] {
             // Going to full screen changes both the window's style and its size, so the way back
             // must restore the caption, all four edges and the painted picture.
             expect_display(DISPLAY_WINDOW);
             Rect outer = headless_window_rect();
             EXPECT_EQ(outer.left, START_RECT.left);
             EXPECT_EQ(outer.top, START_RECT.top);
             EXPECT_EQ(outer.right, START_RECT.right);
             EXPECT_EQ(outer.bottom, START_RECT.bottom);
             EXPECT_TRUE(canvas_shows(0, 0, grown_picture(N, RULE, 63), N));
         }},
        {"EscLeavesFullscreenAndTheProgramGoesOn",
         {},
         {{VK_F11, 0, false}},
         {VK_ESCAPE, 0, false},
         NEXT_LOOK,
         [] {
             // The window still being there shows that Esc was spent on leaving full screen and
             // did not close the program.
             expect_display(DISPLAY_WINDOW);
             EXPECT_TRUE(headless_window_exists());
         }},
        // Help.
        {"HShowsHelp", {}, {}, {'H', 0, false}, NEXT_LOOK, expect_help_box},
        {"F1ShowsHelp", {}, {}, {VK_F1, 0, false}, NEXT_LOOK, expect_help_box},
        // One step: the same for all of these keys.
        {"SpaceSteps", {}, {}, {VK_SPACE, 0, false}, WHEN_IDLE, expect_one_step},
        {"BackspaceSteps", {}, {}, {VK_BACK, 0, false}, WHEN_IDLE, expect_one_step},
        {"TabSteps", {}, {}, {VK_TAB, 0, false}, WHEN_IDLE, expect_one_step},
        {"NumpadAddSteps", {}, {}, {VK_ADD, 0, false}, WHEN_IDLE, expect_one_step},
        {"BacktickSteps", {}, {}, {VK_OEM_3, 0, false}, WHEN_IDLE, expect_one_step},
        // Colours: B and V open the dialog for a cell colour, C the two fill colours; N swaps them.
        {"BChoosesTheDeadCellColour",
         {},
         {},
         {'B', 0, false},
         NEXT_LOOK,
         [] {
             // The scripted ColorRef 0x0000FF is red, 0xFF0000 as an RgbValue. It must reach the
             // setting, the picture's palette and the window, with live cells still white.
             EXPECT_EQ(app.color0, 0xFF0000u);
             EXPECT_EQ(app.image_info->palette[0], 0xFF0000u);
             EXPECT_TRUE(canvas_shows(0, 0, grown_picture(N, RULE, 63), N, 0xFF0000, 0xFFFFFF));
         },
         [] { answer_color(true, 0x0000FF); }},
        {"VCancelledKeepsTheLiveCellColour",
         {},
         {},
         {'V', 0, false},
         NEXT_LOOK,
         [] {
             // The dialog must open on the current colour, and the colour scripted with the
             // cancelled answer must be ignored.
             ASSERT_EQ(headless_color_requests().size(), 1u);
             EXPECT_EQ(headless_color_requests()[0].initial, 0xFFFFFFu);
             EXPECT_EQ(app.color1, 0xFFFFFFu);
         },
         [] { answer_color(false, 0x0000FF); }},
        {"CChoosesBothFillColours",
         {},
         {},
         {'C', 0, false},
         NEXT_LOOK,
         [] {
             // The two answers go to the fill colours in order, the second turning from 0xFF0000
             // into 0x0000FF. The empty clipboard shows that plain C was not taken for Ctrl+C.
             EXPECT_EQ(app.fill_color, 0x00FF00u);
             EXPECT_EQ(app.fill_color2, 0x0000FFu);
             EXPECT_TRUE(headless_clipboard().empty());
         },
         [] {
             answer_color(true, 0x00FF00);
             answer_color(true, 0xFF0000);
         }},
        {"NSwapsTheFillColours",
         {},
         {},
         {'N', 0, false},
         NEXT_LOOK,
         [] {
             // The program starts with 0xFFFF00 and 0xFF0000 as fill colours, so these are the
             // same two exchanged.
             EXPECT_EQ(app.fill_color, 0xFF0000u);
             EXPECT_EQ(app.fill_color2, 0xFFFF00u);
         }},
        {"ShiftNInvertsTheFillColours",
         {},
         {},
         {'N', SHIFT, false},
         NEXT_LOOK,
         [] {
             // Each colour is complemented in its own place: 0xFFFF00 becomes 0x0000FF and
             // 0xFF0000 becomes 0x00FFFF. A swap would have kept the values and changed the order.
             EXPECT_EQ(app.fill_color, 0x0000FFu);
             EXPECT_EQ(app.fill_color2, 0x00FFFFu);
         }},
        // Export: Ctrl+C to the clipboard, W to the file chosen in the save dialog.
        {"CtrlCCopiesThePicture",
         {},
         {},
         {'C', CTRL, false},
         NEXT_LOOK,
         [] {
             // Asserted before the lookup because at() throws for a missing key. The absence of
             // colour requests at the end shows that Ctrl+C did not also act as plain C.
             ASSERT_EQ(headless_clipboard().count("image/bmp"), 1u);
             EXPECT_EQ(headless_clipboard().at("image/bmp"), bmp_file_bytes(*app.image_info, app.image_bits));
             EXPECT_EQ(headless_clipboard().count("image/png"), 1u);
             EXPECT_TRUE(headless_color_requests().empty());
         }},
        {"WWritesTheChosenFile",
         {},
         {},
         {'W', CTRL, false},
         NEXT_LOOK,
         [] {
             // The row presses W with Ctrl, so it also shows that the modifier does not stop the
             // export. The file is removed once compared, and no message box may have reported a
             // failed write.
             EXPECT_EQ(app.export_path, export_file());
             EXPECT_EQ(read_file(export_file()), bmp_file_bytes(*app.image_info, app.image_bits));
             std::remove(export_file().c_str());
             EXPECT_EQ(headless_save_requests().size(), 1u);
             EXPECT_TRUE(headless_message_boxes().empty());
         },
         [] { headless_answer_save(true, export_file()); }},
        // Screen tools: each key changes the pixels shown, never the cells.
        {"FFillsUnderTheCursor",
         {},
         {},
         {'F', 0, false},
         NEXT_LOOK,
         [] {
             // The cursor was put over client pixel (0, 0), so the fill starts at this very pixel.
             EXPECT_EQ(canvas_pixel(0, 0), 0xFFFF00u);  // the gradient starts in the first fill colour
             expect_screen_changed();
         },
         [] { cursor_over_client(0, 0); }},
        {"CtrlLFillsBlack",
         {},
         {},
         {'L', CTRL, false},
         NEXT_LOOK,
         expect_screen_changed,
         [] { cursor_over_client(63, 63); }},
        {"GReplacesTheColourUnderTheCursor",
         {},
         {},
         {'G', 0, false},
         NEXT_LOOK,
         expect_screen_changed,
         [] { cursor_over_client(0, 0); }},
        {"JReplacesWithWhiteOrBlack",
         {},
         {},
         {'J', CTRL, false},
         NEXT_LOOK,
         expect_screen_changed,
         [] { cursor_over_client(63, 63); }},
        {"PExpandsBlack", {}, {}, {'P', 0, false}, NEXT_LOOK, expect_screen_changed},
        {"TInvertsTheScreen",
         {},
         {},
         {'T', 0, false},
         NEXT_LOOK,
         [] { EXPECT_TRUE(canvas_shows(0, 0, grown_picture(N, RULE, 63), N, 0xFFFFFF, 0x000000)); }},
        {"RightArrowMovesTheCursor",
         {},
         {},
         {VK_RIGHT, 0, false},
         NEXT_LOOK,
         [] { EXPECT_EQ(platform_cursor_pos().x, 100 + HEADLESS_FRAME_LEFT + 11); },
         [] { cursor_over_client(10, 10); }},
        {"AltArrowIsRoutedAsASystemKey",
         {},
         {},
         {VK_UP, ALT, true},
         NEXT_LOOK,
         [] { EXPECT_NE(platform_cursor_pos().y, 100 + HEADLESS_FRAME_TOP + 10); },
         [] { cursor_over_client(10, 10); }},
        // Keys without a row, and routed keys pressed with Alt, reach only the system's handling.
        {"KDoesNothing", {}, {}, {'K', 0, false}, NEXT_LOOK, expect_untouched},
        {"F5DoesNothing", {}, {}, {VK_F1 + 4, 0, false}, NEXT_LOOK, expect_untouched},
        {"AltEIsNotAnEdit", {}, {}, {'E', ALT, true}, NEXT_LOOK, expect_untouched},
        {"AltSpaceIsNotAStep", {}, {}, {VK_SPACE, ALT, true}, NEXT_LOOK, expect_untouched},
    };
    return cases;
}

class KeyRouting : public ProgramTest, public testing::WithParamInterface<KeyCase> {};

}  // namespace

// Every key is posted at an idle wait of its own, and the check follows at a later look, when the
// queue is empty again and the key has therefore been taken. The stages run in the order they are
// pushed: the preparing keys, the tested key, then the check with the end of the program.
TEST_P(KeyRouting, KeyReachesItsOperation) {
    const KeyCase& c = GetParam();
    std::vector<Stage> stages;
    // A stage for each key lets the program finish with one before the next arrives: F11 has
    // switched the display before Esc is posted.
    for (const KeyPress& press : c.before)
        stages.push_back(at_idle([press] { post_key(press.key, press.modifiers, press.system_key); }));
    KeyPress key = c.key;
    stages.push_back(at_idle([key] { post_key(key.key, key.modifiers, key.system_key); }));
    // This has to come before run_vexilant, so that the dialog answers and the cursor position are
    // in place when the key is handled.
    if (c.setup) c.setup();
    auto check = c.check;
    // Ending the program belongs to the same stage as the check. An ASSERT that fails inside check
    // returns from check alone, so end_program is still reached and the program does not outlive
    // its script.
    auto finish = [check] {
        check();
        end_program();
    };
    // The Enter row could not use at_idle, because its run keeps the loop busy; the step rows need
    // it, because their generation is computed after the key is taken.
    stages.push_back(c.check_when == WHEN_IDLE ? at_idle(finish) : at_next_look(finish));
    // 0 is the code end_program gives; a busy program that outlived its stages would return
    // HARNESS_RUNAWAY instead.
    EXPECT_EQ(run_vexilant(c.args, stages), 0);
}

// The row's name becomes part of the test's name, so it must be unique in the table and consist of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, KeyRouting, testing::ValuesIn(key_cases()),
                         [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// A cancelled B or V changes no colour but repaints the window all the same.
namespace {

// The two keys differ only in which colour they would change, so one body serves both and checks
// that neither colour moved.
struct CancelCase {
    const char* name;
    uint32_t key;
};

class CancelledCellColour : public ProgramTest, public testing::WithParamInterface<CancelCase> {};

}  // namespace

// The window is first painted over, so that the grown picture can be back at the next look only if
// the cancelled dialog led to a repaint.
TEST_P(CancelledCellColour, RepaintsWithTheColoursUnchanged) {
    const CancelCase& c = GetParam();
    answer_color(false, 0x0000FF);
    int code = run_vexilant({}, {at_idle([c] {
                                     // Covers the whole picture with a colour that is neither cell
                                     // colour. Without this the picture from start-up would still
                                     // be there and the last check would pass with no repaint at
                                     // all.
                                     canvas_fill_rect(headless_canvas(), {0, 0, N, N}, 0x123456);
                                     post_key(c.key);
                                 }),
                                 at_next_look([] {
                                     // One request shows that the key did open its dialog;
                                     // otherwise unchanged colours would prove nothing about
                                     // cancelling.
                                     EXPECT_EQ(headless_color_requests().size(), 1u);
                                     EXPECT_EQ(app.color0, 0x000000u);
                                     EXPECT_EQ(app.color1, 0xFFFFFFu);
                                     // The palette is kept apart from color0 and color1, so it is
                                     // checked on its own: entry 0 for dead cells, entry 1 for
                                     // live ones.
                                     EXPECT_EQ(app.image_info->palette[0], 0x000000u);
                                     EXPECT_EQ(app.image_info->palette[1], 0xFFFFFFu);
                                     EXPECT_TRUE(canvas_shows(0, 0, grown_picture(N, RULE, 63), N));
                                     end_program();
                                 })});
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, CancelledCellColour,
                         testing::Values(CancelCase{"B", 'B'}, CancelCase{"V", 'V'}),
                         [](const testing::TestParamInfo<CancelCase>& info) { return info.param.name; });
