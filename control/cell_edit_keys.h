// The cell-edit keys: each edits the current generation's octant and shows the result at once.
// SPDX-License-Identifier: MIT
#pragma once

struct PlatformWindow;

// Expands app.cur_cells into the picture and paints it; also while drawing is off during a run.
void redraw_cells(PlatformWindow* window);

void edit_invert_cells(PlatformWindow* window);   // I, numeric-pad multiply: every cell flips
void edit_invert_center(PlatformWindow* window);  // E: the centre cell flips
void edit_randomize(PlatformWindow* window);      // X, numeric-pad minus: a random symmetric fill
void edit_dual(PlatformWindow* window);           // D: the dual into next_cells, then exchanged
