// Painting the cell picture on the main window in window mode, tiled and stretched fullscreen.
// SPDX-License-Identifier: MIT
#pragma once

#include "raster/canvas.h"

struct PlatformWindow;

// Puts app.image_bits on app.window_dc. Window mode: at (0, 0), one pixel per cell. Fullscreen
// (window rectangle's right/bottom as the screen's width/height): into tile app.tile_index of a
// centred sheet of N x N tiles when app.display_mode is 1 and at least two fit, else a centred
// square as large as the screen's shorter side, smoothed. Records tiles_across, tiles_down,
// tile_count, origin_x, origin_y and tile_extent for the screen tools. clear_first blanks the
// fullscreen first and redraws the rule bar. Draws nothing while window_dc or the picture is null.
void paint_cells(PlatformWindow* window, bool clear_first);

// Window mode only: the pixels paint_cells puts inside part (client coordinates), nothing else.
void paint_cells_part(Rect part);
