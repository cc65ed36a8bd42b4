// The rule bar's interaction: the left-click hit test, the R key and the window's fit to the bar.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

constexpr int NO_RULE_BUTTON = -1;

// The button of the shown bar under client point (x, y), or NO_RULE_BUTTON when the point is not
// on the bar or the bar is hidden. The bar is its rectangle only: N x 16 below the picture in
// window mode (any x inside the client), the top-left N x 16 strip in fullscreen.
int rule_bar_button_at(int32_t x, int32_t y);

// Flips what button shows: rule entry 0..9, or mirror mode for button 10.
void press_rule_button(int button);

// R and numeric-pad divide: shows or hides the bar. Window mode grows or shrinks the window by the
// bar's 16 pixels; fullscreen draws the bar over the screen or blanks its strip.
void toggle_rule_bar();

// Makes the window-mode client area N x (N + 16) while the bar is shown and N x N while hidden,
// keeping the top-left corner, and draws the bar when shown. Nothing when it already fits.
void fit_window_to_rule_bar();
