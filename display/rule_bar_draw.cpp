// The viewer's rule bar on the window's canvas, and the click slices.
// SPDX-License-Identifier: MIT
#include "display/rule_bar_draw.h"

#include "core/app_state.h"
#include "raster/canvas.h"
#include "raster/rule_bar_glyphs.h"

void draw_rule_bar() {
    if (!app.rulebar_visible || !app.window_dc) return;
    const int32_t top = app.display_mode == DISPLAY_WINDOW ? app.grid_size : 0;
    draw_rule_bar_on(app.window_dc, app.grid_size, top, app.rule_table, app.mirror_mode);
}

void clear_rule_bar() {
    if (!app.window_dc) return;
    canvas_fill_rect(app.window_dc, Rect{0, 0, app.grid_size, RULE_BAR_HEIGHT}, 0x000000);
}

int rule_button_at(int32_t x) {
    // grid_size is odd and positive once the program runs; before that no slice exists.
    if (app.grid_size <= 0) return 0;
    const int64_t b = (static_cast<int64_t>(RULE_BUTTON_COUNT) * x) / app.grid_size;
    if (b < 0) return 0;
    if (b > RULE_BUTTON_COUNT - 1) return RULE_BUTTON_COUNT - 1;
    return static_cast<int>(b);
}
