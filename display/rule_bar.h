// The rule bar's interaction: the left-click hit test, the R key and the window's fit to the bar.
#pragma once

#include <cstdint>

// A left click at client (x, y): on the shown bar it flips the rule entry or mirror mode of the
// button under x; anywhere else (and always while the bar is hidden) it is start_run().
void rule_bar_click(int32_t x, int32_t y);

// R and numeric-pad divide: shows or hides the bar. Window mode grows or shrinks the window by the
// bar's 16 pixels; fullscreen draws the bar over the screen or blanks its strip.
void toggle_rule_bar();

// Makes the window-mode client area N x (N + 16) while the bar is shown and N x N while hidden,
// keeping the top-left corner, and draws the bar when shown. Nothing when it already fits.
void fit_window_to_rule_bar();
