// Colour choice while the program runs: the colour dialogs of B, V and C with the custom-colour list
// they share, the fill-colour keys, and the exchange of the cell colours.
// SPDX-License-Identifier: MIT
#pragma once

#include "core/app_state.h"

struct PlatformWindow;

// Shows the colour dialog on *value with app.custom_colors; on confirm *value takes the chosen
// colour, which goes to the front of the custom list, and the result is true.
bool choose_color(PlatformWindow* owner, RgbValue* value);

// Puts a COLORREF in front of app.custom_colors; its old copy, if any, leaves the list.
void remember_custom_color(ColorRef colour);

// B (entry 0, color0) and V (entry 1, color1): the dialog, the palette entry on confirm, and a
// repaint whether or not the dialog was confirmed.
void choose_cell_color(PlatformWindow* window, int palette_entry);

// C without Ctrl: the first fill colour, and only when confirmed the second. No repaint.
void choose_fill_colors(PlatformWindow* window);

void swap_fill_colors();    // N
void invert_fill_colors();  // Shift+N: both colours XOR 0xFFFFFF

// Ctrl+I, Ctrl+numeric-pad multiply: exchanges palette entries 0 and 1 and color0 / color1, then
// repaints the picture as it is. The cells are unchanged; live cells take the other colour. The
// caller redraws the picture from the cells after it, as after a cell edit.
void swap_cell_colors(PlatformWindow* window);
