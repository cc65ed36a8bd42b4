// The one AppState record and its reset.
// SPDX-License-Identifier: MIT
#include "core/app_state.h"

#include "core/octant_store.h"
#include "display/cell_image.h"

AppState app;

void release_app_buffers() {
    free_octant(app.cur_cells);
    app.cur_cells = nullptr;
    free_octant(app.next_cells);
    app.next_cells = nullptr;
    release_cell_image();
}

void reset_app_state() {
    release_app_buffers();
    app = AppState{};
}
