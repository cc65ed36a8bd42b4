// The rule bar's interaction: the left-click hit test, the R key and the window's fit to the bar.
// SPDX-License-Identifier: MIT
#include "display/rule_bar.h"

#include "core/app_state.h"
#include "core/rule_table.h"
#include "display/rule_bar_draw.h"
#include "platform/platform.h"

namespace {

// Whether (x, y) lies on the shown bar's rectangle: y from N to N + 15 below the picture in window
// mode, with any x inside the client (so the strip right of the last button still counts), or the
// top-left N x 16 strip in fullscreen. A client the window system made taller than the bar has
// nothing of the bar below it.
bool point_on_bar(int32_t x, int32_t y) {
    if (!app.rulebar_visible) return false;
    if (app.display_mode == DISPLAY_WINDOW) {
        int32_t client_width = app.grid_size;
        if (app.main_window != nullptr) client_width = platform_client_rect(app.main_window).right;
        return y >= app.grid_size && y < app.grid_size + RULE_BAR_HEIGHT && x >= 0 && x < client_width;
    }
    return y >= 0 && y < RULE_BAR_HEIGHT && x >= 0 && x < app.grid_size;
}

}  // namespace

int rule_bar_button_at(int32_t x, int32_t y) {
    if (!point_on_bar(x, y)) return NO_RULE_BUTTON;
    // Eleven equal slices: a click on a grey gap counts for the slice it lies in.
    return rule_button_at(x);
}

void press_rule_button(int button) {
    if (button < 0 || button >= RULE_BUTTON_COUNT) return;
    if (button < RULE_BUTTON_COUNT - 1)
        toggle_rule_entry(button);
    else
        set_mirror_mode(!app.mirror_mode);
    draw_rule_bar();
}

void toggle_rule_bar() {
    app.rulebar_visible = !app.rulebar_visible;
    if (app.display_mode == DISPLAY_WINDOW) {
        fit_window_to_rule_bar();
        return;
    }
    // Fullscreen keeps its size: the bar lies over the sheet, and hiding it leaves its strip black
    // until a painting covers it again.
    if (app.rulebar_visible)
        draw_rule_bar();
    else
        clear_rule_bar();
}

void fit_window_to_rule_bar() {
    if (app.main_window == nullptr) return;
    // The window-mode client area is N x N without the bar and N x (N + 16) with it. The size is
    // asked for whole rather than grown or shrunk by the bar's height, so a client area that the
    // window system left at another size is brought back too, and no strip of a hidden bar stays.
    int32_t wanted_width = app.grid_size;
    int32_t wanted_height = app.grid_size + (app.rulebar_visible ? RULE_BAR_HEIGHT : 0);
    Rect client = platform_client_rect(app.main_window);
    int32_t client_width = client.right - client.left;
    int32_t client_height = client.bottom - client.top;
    if (client_width == wanted_width && client_height == wanted_height) return;
    Rect outer = platform_window_rect(app.main_window);
    int32_t width = outer.right - outer.left - client_width + wanted_width;
    int32_t height = outer.bottom - outer.top - client_height + wanted_height;
    // The WM_SIZE this causes fits again (now a no-op) and paints the picture and the bar.
    platform_resize_window(app.main_window, width, height);
    if (app.rulebar_visible) draw_rule_bar();
}
