// The main window's procedure: window messages, and the routing of keys and clicks to operations.
// SPDX-License-Identifier: MIT
#include "control/window_proc.h"

#include "control/cell_edit_keys.h"
#include "control/help_box.h"
#include "control/run_loop.h"
#include "core/app_state.h"
#include "core/rule_table.h"
#include "display/main_window.h"
#include "display/presentation.h"
#include "display/rule_bar.h"
#include "display/rule_bar_draw.h"
#include "export/color_choice.h"
#include "export/image_export.h"
#include "tools/tool_keys.h"

namespace {

bool ctrl_held() { return platform_key_held(VK_CONTROL); }
bool shift_held() { return platform_key_held(VK_SHIFT); }

// ---- Key operations: each reads only the modifiers its row names ----

void key_step(PlatformWindow*, uint32_t, bool) { step_or_stop(); }

// Alt+Enter always switches the display; plain Enter runs, with Ctrl or Shift it switches.
void key_enter(PlatformWindow*, uint32_t, bool system_key) {
    if (system_key || ctrl_held() || shift_held())
        toggle_fullscreen();
    else
        start_run();
}

void key_fullscreen(PlatformWindow*, uint32_t, bool) { toggle_fullscreen(); }

void key_escape(PlatformWindow*, uint32_t, bool) {
    if (app.display_mode != DISPLAY_WINDOW)
        leave_fullscreen();
    else
        platform_post_quit(0);
}

void key_quit(PlatformWindow*, uint32_t, bool) { platform_post_quit(0); }

void key_help(PlatformWindow*, uint32_t, bool) { show_help(); }

// With the bar shown a digit flips its entry, as a click on its button would; with it hidden the
// digit sets the entry, or clears it with Ctrl.
void key_rule_digit(PlatformWindow*, uint32_t key, bool) {
    int digit = key >= VK_NUMPAD0 ? static_cast<int>(key - VK_NUMPAD0) : static_cast<int>(key - '0');
    if (app.rulebar_visible)
        toggle_rule_entry(digit);
    else
        set_rule_entry(digit, ctrl_held() ? 0 : 1);
    draw_rule_bar();
}

void key_mirror(PlatformWindow*, uint32_t, bool) {
    set_mirror_mode(ctrl_held() ? true : !app.mirror_mode);
    draw_rule_bar();
}

void key_rule_bar(PlatformWindow*, uint32_t, bool) { toggle_rule_bar(); }

// With Ctrl the picture's colours swap instead; the cells stay.
void key_invert(PlatformWindow* window, uint32_t, bool) {
    if (ctrl_held()) {
        swap_cell_colors(window);
        // As after every cell edit: during a run with drawing off this also brings the picture up
        // to the current generation.
        redraw_cells(window);
    } else {
        edit_invert_cells(window);
    }
}

void key_center(PlatformWindow* window, uint32_t, bool) { edit_invert_center(window); }
void key_random(PlatformWindow* window, uint32_t, bool) { edit_randomize(window); }
void key_dual(PlatformWindow* window, uint32_t, bool) { edit_dual(window); }

void key_color0(PlatformWindow* window, uint32_t, bool) { choose_cell_color(window, 0); }
void key_color1(PlatformWindow* window, uint32_t, bool) { choose_cell_color(window, 1); }

// With Ctrl the picture goes to the clipboard; without, the two fill-colour dialogs.
void key_c(PlatformWindow* window, uint32_t, bool) {
    if (ctrl_held())
        copy_image_to_clipboard();
    else
        choose_fill_colors(window);
}

void key_fill_colors(PlatformWindow*, uint32_t, bool) {
    if (shift_held())
        invert_fill_colors();
    else
        swap_fill_colors();
}

void key_export(PlatformWindow* window, uint32_t, bool) { export_bmp(window); }

void key_flood_fill(PlatformWindow* window, uint32_t key, bool) { flood_fill_key(window, key); }
void key_color_replace(PlatformWindow* window, uint32_t key, bool) { color_replace_key(window, key); }
void key_expand_black(PlatformWindow* window, uint32_t key, bool) { expand_black_key(window, key); }
void key_invert_screen(PlatformWindow* window, uint32_t key, bool) { invert_screen_key(window, key); }
void key_walk_cursor(PlatformWindow* window, uint32_t key, bool) { walk_cursor_key(window, key); }

// ---- The key table ----

using KeyOperation = void (*)(PlatformWindow* window, uint32_t key, bool system_key);

struct KeyRow {
    uint32_t first_key;  // virtual keys first_key .. last_key
    uint32_t last_key;
    bool system_key_too;  // also on WM_SYSKEYDOWN (keys pressed with Alt)
    KeyOperation operation;
};

constexpr KeyRow KEY_TABLE[] = {
    {VK_BACK, VK_BACK, false, key_step},
    {VK_TAB, VK_TAB, false, key_step},
    {VK_SPACE, VK_SPACE, false, key_step},
    {VK_ADD, VK_ADD, false, key_step},
    {VK_OEM_3, VK_OEM_3, false, key_step},
    {VK_RETURN, VK_RETURN, true, key_enter},
    {VK_F11, VK_F11, false, key_fullscreen},
    {VK_ESCAPE, VK_ESCAPE, false, key_escape},
    {'Q', 'Q', false, key_quit},
    {'H', 'H', false, key_help},
    {VK_F1, VK_F1, false, key_help},
    {'0', '9', false, key_rule_digit},
    {VK_NUMPAD0, VK_NUMPAD0 + 9, false, key_rule_digit},
    {'M', 'M', false, key_mirror},
    {VK_DECIMAL, VK_DECIMAL, false, key_mirror},
    {'R', 'R', false, key_rule_bar},
    {VK_DIVIDE, VK_DIVIDE, false, key_rule_bar},
    {'I', 'I', false, key_invert},
    {VK_MULTIPLY, VK_MULTIPLY, false, key_invert},
    {'E', 'E', false, key_center},
    {'X', 'X', false, key_random},
    {VK_SUBTRACT, VK_SUBTRACT, false, key_random},
    {'D', 'D', false, key_dual},
    {'B', 'B', false, key_color0},
    {'V', 'V', false, key_color1},
    {'C', 'C', false, key_c},
    {'N', 'N', false, key_fill_colors},
    {'W', 'W', false, key_export},
    {'F', 'F', false, key_flood_fill},
    {'L', 'L', false, key_flood_fill},
    {'G', 'G', false, key_color_replace},
    {'J', 'J', false, key_color_replace},
    {'P', 'P', false, key_expand_black},
    {'T', 'T', false, key_invert_screen},
    {VK_LEFT, VK_DOWN, true, key_walk_cursor},
};

// The row's operation for a key message; false when no row takes it.
bool route_key(PlatformWindow* window, uint32_t key, bool system_key) {
    for (const KeyRow& row : KEY_TABLE) {
        if (key < row.first_key || key > row.last_key) continue;
        if (system_key && !row.system_key_too) return false;
        row.operation(window, key, system_key);
        return true;
    }
    return false;
}

}  // namespace

int32_t main_window_proc(PlatformWindow* window, const Message& message) {
    switch (message.message) {
        case WM_DESTROY:
            platform_post_quit(0);
            return 0;
        case WM_SIZE:
            main_window_size(window, message.wparam);
            return 0;
        case WM_PAINT:
            // Drawn on window_dc like every other painting.
            paint_cells(window, true);
            return 0;
        case WM_COMMAND:
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (route_key(window, message.wparam, message.message == WM_SYSKEYDOWN)) return 0;
            break;
        case WM_LBUTTONDOWN: {
            // A click on a button of the shown bar flips its entry; every other click runs.
            int button = rule_bar_button_at(message.x, message.y);
            if (button == NO_RULE_BUTTON)
                start_run();
            else
                press_rule_button(button);
            return 0;
        }
        case WM_RBUTTONDOWN:
            step_or_stop();
            return 0;
        default:
            break;
    }
    return platform_default_handling(window, message);
}
