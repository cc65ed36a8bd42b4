// The program's one message loop, which also computes the generations, and the run controls.
// SPDX-License-Identifier: MIT
#include "control/run_loop.h"

#include <cstdint>
#include <cstdio>

#include "control/window_proc.h"
#include "core/app_state.h"
#include "core/viewer_step.h"
#include "display/deferred_picture.h"
#include "display/presentation.h"
#include "engine/generation_step.h"
#include "engine/image_expansion.h"
#include "engine/octant_store.h"
#include "platform/platform.h"

namespace {

// Translation of keys into characters is not used by the program; every message goes straight to
// the main window's procedure. Whatever it does may read the picture or the window's pixels, so a
// deferred generation is painted first.
void dispatch(const Message& message) {
    draw_deferred_picture();
    main_window_proc(app.main_window, message);
}

// One slice of the armed pause. True when the pause is over, so the generation follows at once
// without another look at the queue.
bool serve_pause_slice() {
    if (app.sleep_left <= 0) return true;
    if (app.sleep_left < PAUSE_SLICE_MS) {
        platform_sleep(static_cast<uint32_t>(app.sleep_left));
        app.sleep_left = 0;
    } else {
        app.sleep_left -= PAUSE_SLICE_MS;
        platform_sleep(PAUSE_SLICE_MS);
    }
    return app.sleep_left <= 0;
}

}  // namespace

int32_t run_message_loop() {
    Message message = {};
    for (;;) {
        if (app.steps_left == 0) {
            // Idle: block, with the last generation drawn. Only a wait that really took time
            // proves the tool keys' repeats gone; the backend times the wait itself, since showing
            // the drawing before it takes time too while a repeated key may already be waiting.
            draw_deferred_picture();
            if (!platform_get_message(&message)) return static_cast<int32_t>(message.wparam);
            if (app.tool_busy && platform_waited_for_message()) app.tool_busy = false;
            dispatch(message);
            continue;
        }

        // Busy: every pending message goes before the next generation. A presentation at this
        // look shows the newest generation.
        if (app.visible_picture_deferred && platform_presentation_due()) draw_deferred_visible_picture();
        if (platform_peek_message(&message)) {
            if (message.message == WM_QUIT) return static_cast<int32_t>(message.wparam);
            dispatch(message);
            continue;
        }
        app.tool_busy = false;
        if (!serve_pause_slice()) continue;
        advance_generation();
    }
}

void advance_generation() {
    step_generation(app.next_cells, app.cur_cells, app.grid_size, app.rule_table);
    exchange_cell_buffers();
    if (app.updates_off == 0) {
        // Wrapped by the tiled painting; in window mode it counts on, back to 0 before it would
        // overflow (a drawn run reaches 2^31 generations in hours).
        app.tile_index = app.tile_index == INT32_MAX ? 0 : app.tile_index + 1;
        if (app.display_mode == DISPLAY_TILED) {
            // Every generation is seen, in its own tile.
            expand_octant(app.image_bits, app.cur_cells, app.grid_size, viewer_workers());
            paint_cells(app.main_window, false);
        } else {
            defer_picture();
        }
        // A burst of one generation per tile fills the sheet without pauses.
        if (app.steps_left > static_cast<uint32_t>(app.tile_count)) app.sleep_left = app.opt_sleep_ms;
    }
    app.steps_left -= 1;
    app.generation_total += 1.0;
    if (app.steps_left == 0) {
        char title[64];
        std::snprintf(title, sizeof title, "%.0f", app.generation_total);
        platform_set_title(app.main_window, title);
    }
}

void start_run() {
    if (app.steps_left != 0) app.updates_off = app.updates_off == 0 ? 1 : 0;
    app.steps_left = STEPS_FOREVER;
    platform_set_title(app.main_window, "Stepping");
}

void step_or_stop() {
    if (app.display_mode == DISPLAY_TILED && app.tile_count != 0)
        app.steps_left = static_cast<uint32_t>(app.tile_count);
    else
        app.steps_left = 1;
    app.updates_off = 0;
}
