// The viewer's rule bar on the window's canvas, and which button an x coordinate falls on.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "raster/rule_bar_glyphs.h"

// The whole bar on app.window_dc when app.rulebar_visible is on (below the picture in window mode,
// at the top-left corner in fullscreen); nothing while it is hidden or there is no window yet.
void draw_rule_bar();

// Fills the fullscreen bar's rectangle (0, 0)-(N, 16) black.
void clear_rule_bar();

// (11 * x) / N clamped to 0..10.
int rule_button_at(int32_t x);
