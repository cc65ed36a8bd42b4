// The one top-level window: its class, creation and sizing, fullscreen switching, window messages.
// SPDX-License-Identifier: MIT
#include "display/main_window.h"

#include "core/app_state.h"
#include "display/presentation.h"
#include "display/rule_bar.h"
#include "platform/platform.h"
#include "resources/main_icon.h"

void register_main_class(WindowProc proc) {
    WindowClass window_class = {};
    window_class.name = "Vexilant";
    window_class.proc = proc;
    window_class.icons = main_icon_images;
    window_class.icon_count = main_icon_image_count;
    window_class.background = 0x000000;  // the stock black brush
    platform_register_class(window_class);
}

bool create_main_window() {
    int32_t n = app.grid_size;
    PlatformWindow* window =
        platform_create_window("Vexilant", MAIN_WINDOW_STYLE, MAIN_WINDOW_X, MAIN_WINDOW_Y, n, n);
    if (window == nullptr) return false;
    app.main_window = window;
    app.window_dc = platform_window_canvas(window);

    // The window was N x N outside, so its frame takes N - cw by N - ch pixels; an outer size of
    // 2N - cw by 2N - ch leaves exactly N x N inside.
    Rect client = platform_client_rect(window);
    platform_move_window(window, MAIN_WINDOW_X, MAIN_WINDOW_Y, 2 * n - client.right, 2 * n - client.bottom);

    if (app.opt_fullscreen)
        toggle_fullscreen();
    else
        platform_show_window(window, SW_SHOWNORMAL);
    platform_update_window(window);
    return true;
}

void set_fullscreen_style(PlatformWindow* window, bool fullscreen) {
    uint32_t style = platform_window_style(window);
    if (fullscreen)
        style &= 0xFF3FFFFFu;  // WS_CAPTION off: no caption, no border
    else
        style |= WS_CAPTION;
    platform_set_window_style(window, style);
    platform_show_window(window, fullscreen ? SW_SHOWMAXIMIZED : SW_RESTORE);
}

namespace {

// A burst of one generation per tile is cut short when its tiles go away; a run (STEPS_FOREVER)
// and a count of at least one sheet go on in window mode. Unsigned, as steps_left is.
void end_tile_burst() {
    if (app.steps_left < static_cast<uint32_t>(app.tile_count)) app.steps_left = 0;
}

}  // namespace

void toggle_fullscreen() {
    app.display_mode = app.display_mode == DISPLAY_WINDOW ? DISPLAY_TILED : DISPLAY_WINDOW;
    if (app.display_mode == DISPLAY_WINDOW) {
        end_tile_burst();
    } else {
        // The sheet starts afresh; its layout comes with the first painting in fullscreen.
        app.tile_count = 0;
        app.tile_index = 0;
        if (platform_key_held(VK_SHIFT)) app.display_mode = DISPLAY_STRETCHED;
    }
    set_fullscreen_style(app.main_window, app.display_mode != DISPLAY_WINDOW);
}

void leave_fullscreen() {
    app.display_mode = DISPLAY_WINDOW;
    end_tile_burst();
    set_fullscreen_style(app.main_window, false);
}

// The show calls above deliver this either before they return or later through the queue, so
// each case reads the state as it is now and leaves it whole.
void main_window_size(PlatformWindow* window, uint32_t size_kind) {
    // Sent while the window is still being created: nothing to stop, fit or paint yet.
    if (app.main_window == nullptr) return;
    switch (size_kind) {
        case SIZE_MINIMIZED:
            app.steps_left = 0;
            app.updates_off = 0;
            platform_set_title(window, "Sleeping");
            break;
        case SIZE_RESTORED:
            // Only a window-mode client area says whether the rule bar fits; a restore reported
            // late, after fullscreen was entered again, must not resize the fullscreen window.
            if (app.display_mode == DISPLAY_WINDOW) fit_window_to_rule_bar();
            break;
        case SIZE_MAXIMIZED:
            // Maximizing the captioned window (box, caption double click, system menu) means
            // fullscreen: back to the normal size first, so that leaving later returns there.
            if (app.display_mode == DISPLAY_WINDOW) {
                platform_show_window(window, SW_RESTORE);
                toggle_fullscreen();
            }
            break;
        default:
            break;
    }
    paint_cells(window, true);
}
