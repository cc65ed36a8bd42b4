// Test controls of the headless backend: a scripted message queue, a virtual clock, recorded
// window state, scripted dialog answers and a recorded clipboard. The program itself only sees
// platform/platform.h; tests use these to drive it and to look at what it did.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

// Exit code of the WM_QUIT the backend posts when the program waits idle on a queue that stays
// empty: a test script that forgot to end the program fails instead of hanging.
constexpr int32_t HEADLESS_STARVED = 99;

// Frame of a captioned window: the outer size is the client size plus these.
constexpr int32_t HEADLESS_FRAME_WIDTH = 16;   // 8 pixels left and right
constexpr int32_t HEADLESS_FRAME_HEIGHT = 39;  // 31 caption + 8 bottom
constexpr int32_t HEADLESS_FRAME_LEFT = 8;
constexpr int32_t HEADLESS_FRAME_TOP = 31;

// Everything back to a fresh machine: no class, no window, empty queue, clock at 1000 ms,
// screen 1920 x 1080, no modifiers held, no scripted answers, empty records.
void headless_reset();

void headless_set_screen_size(int32_t width, int32_t height);

// Modifiers held right now (what the input state reports before any message was taken).
void headless_set_live_modifiers(uint32_t modifiers);
void headless_set_cursor_pos(Point screen);
void headless_set_cursor_movable(bool movable);  // false: platform_set_cursor_pos fails

// ---- Queue ----
void headless_post(const Message& message);
void headless_post_key(uint32_t virtual_key, uint32_t modifiers = 0, bool system_key = false);
// A click at a client position; the message's cursor is the matching screen position.
void headless_post_click(bool left_button, int32_t x, int32_t y, uint32_t modifiers = 0);
size_t headless_queue_length();

// The user minimizes, restores or maximizes the window (caption buttons): the window's state
// changes and the matching WM_SIZE is queued.
void headless_user_minimize();
void headless_user_restore();
void headless_user_maximize();

enum HeadlessLook { HEADLESS_IDLE_WAIT, HEADLESS_BUSY_PEEK };

// Called each time the program finds the queue empty: by platform_get_message before it would
// block (HEADLESS_IDLE_WAIT) and by platform_peek_message before it answers "none"
// (HEADLESS_BUSY_PEEK). The hook may post messages or call platform_post_quit. An idle wait that
// then finds a message advances the clock by 1 ms (it really waited); one that still finds
// nothing posts WM_QUIT with HEADLESS_STARVED.
void headless_set_empty_queue_hook(std::function<void(HeadlessLook)> hook);

// ---- Presenting ----
// The backend shows the canvas as the Qt backend does: at a busy look that finds the queue empty,
// at most every HEADLESS_PRESENT_INTERVAL_MS of the virtual clock (before the hook runs), and
// before every idle wait. Counts the presentations since the reset.
constexpr uint32_t HEADLESS_PRESENT_INTERVAL_MS = 16;
int32_t headless_presentations();

// ---- Clock ----
// platform_sleep advances the clock at once by the time asked.
uint32_t headless_clock();
void headless_advance_clock(uint32_t milliseconds);

// ---- Journal ----
// In order: "peek:empty", "peek:<message hex>", "get:<message hex>", "get:empty", "sleep:<ms>",
// "title:<text>", "show:<command>", "move:<x>,<y>,<w>,<h>", "size:<kind>,<w>,<h>",
// "msgbox:<caption>", "color_dialog", "save_dialog", "clipboard", "cursor:<x>,<y>".
// Message hex is the kind in lower-case hex without prefix (for example "peek:201").
const std::vector<std::string>& headless_journal();
void headless_clear_journal();

// ---- Window records ----
bool headless_window_exists();
PlatformWindow* headless_window();
std::string headless_title();
Rect headless_window_rect();  // outer, screen coordinates
Rect headless_client_rect();
uint32_t headless_window_style();
bool headless_window_visible();
bool headless_window_maximized();
bool headless_window_minimized();
Canvas* headless_canvas();

// ---- Message boxes, dialogs, clipboard ----
struct HeadlessMessageBox {
    std::string text;
    std::string caption;
    bool fixed_pitch;
};
const std::vector<HeadlessMessageBox>& headless_message_boxes();

// The next colour dialog answers with this. When edit_customs is set, the dialog replaces the
// custom colours by customs before it closes, as a user editing them would.
struct HeadlessColorAnswer {
    bool confirm;
    ColorRef color;
    bool edit_customs;
    ColorRef customs[16];
};
void headless_answer_color(const HeadlessColorAnswer& answer);  // queued in order
struct HeadlessColorRequest {
    ColorRef initial;
    ColorRef customs[16];
};
const std::vector<HeadlessColorRequest>& headless_color_requests();

// The next save dialog answers with this (confirm, full path, the filter pair selected). Unanswered
// dialogs cancel.
void headless_answer_save(bool confirm, const std::string& path, int filter = 0);
struct HeadlessSaveRequest {
    std::string title;
    std::vector<std::string> filters;  // description, pattern, description, pattern, ...
    std::string start_folder;
    std::string start_name;
};
const std::vector<HeadlessSaveRequest>& headless_save_requests();

// The clipboard's formats by mime type; set_clipboard fails while unavailable.
// The clipboard's forms by mime type; forms offered through a maker are made now, as a reader
// asking for them would have them made.
const std::map<std::string, std::vector<uint8_t>>& headless_clipboard();
// How many offered forms no reader has asked for yet.
size_t headless_clipboard_forms_not_made();
void headless_set_clipboard_available(bool available);
