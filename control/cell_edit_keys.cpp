// The cell-edit keys: each edits the current generation's octant and shows the result at once.
//
// The edits leave the run state alone: a run goes on from the edited cells.
// SPDX-License-Identifier: MIT
#include "control/cell_edit_keys.h"

#include "core/app_state.h"
#include "core/viewer_step.h"
#include "display/presentation.h"
#include "engine/cell_edits.h"
#include "engine/image_expansion.h"
#include "engine/octant_store.h"

void redraw_cells(PlatformWindow* window) {
    if (app.image_bits == nullptr || app.cur_cells == nullptr) return;
    expand_octant(app.image_bits, app.cur_cells, app.grid_size, viewer_workers());
    paint_cells(window, false);
}

void edit_invert_cells(PlatformWindow* window) {
    invert_cells(app.cur_cells, app.grid_size);
    redraw_cells(window);
}

void edit_invert_center(PlatformWindow* window) {
    invert_center_cell(app.cur_cells);
    redraw_cells(window);
}

void edit_randomize(PlatformWindow* window) {
    randomize_cells(app.cur_cells, app.grid_size);
    redraw_cells(window);
}

// Written into next_cells and exchanged: cur_cells is never transformed in place.
void edit_dual(PlatformWindow* window) {
    dual_cells(app.next_cells, app.cur_cells, app.grid_size);
    exchange_cell_buffers();
    redraw_cells(window);
}
