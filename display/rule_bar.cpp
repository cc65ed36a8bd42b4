// The rule bar's interaction: the left-click hit test, the R key and the window's fit to the bar.
#include "display/rule_bar.h"

#include "control/run_loop.h"
#include "core/app_state.h"
#include "core/rule_table.h"
#include "display/rule_bar_draw.h"
#include "platform/platform.h"

namespace {

// Whether a click at (x, y) lands on the shown bar: below the picture in window mode (any x, so
// the strip right of the last button still counts), the top-left N x 16 strip in fullscreen.
bool click_on_bar(int32_t x, int32_t y) {
    if (!app.rulebar_visible) return false;
    if (app.display_mode == DISPLAY_WINDOW) return y >= app.grid_size;
    return y <= RULE_BAR_HEIGHT - 1 && x < app.grid_size;
}

}  // namespace

void rule_bar_click(int32_t x, int32_t y) {
    if (!click_on_bar(x, y)) {
        start_run();
        return;
    }
    // Eleven equal slices: a click on a grey gap counts for the slice it lies in.
    int button = rule_button_at(x);
    if (button < RULE_BUTTON_COUNT - 1)
        toggle_rule_entry(button);
    else
        set_mirror_mode(!app.mirror_mode);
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
    // The window-mode client area is N x N without the bar and N x (N + 16) with it, so the bar
    // is shown exactly when the client area is taller than wide.
    Rect client = platform_client_rect(app.main_window);
    int32_t client_width = client.right - client.left;
    int32_t client_height = client.bottom - client.top;
    if (app.rulebar_visible == (client_width < client_height)) return;
    Rect outer = platform_window_rect(app.main_window);
    int32_t width = outer.right - outer.left;
    int32_t height = outer.bottom - outer.top;
    height += app.rulebar_visible ? RULE_BAR_HEIGHT : -RULE_BAR_HEIGHT;
    // The WM_SIZE this causes fits again (now a no-op) and paints the picture and the bar.
    platform_resize_window(app.main_window, width, height);
    if (app.rulebar_visible) draw_rule_bar();
}
