// Expand black (key P): black areas on screen grow by one pixel, or shrink to their boundary.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

struct PlatformWindow;

// The kind of one step. A pixel is black when its colour is exactly 0.
enum ExpandMode : int32_t {
    EXPAND_BOUNDARY = 0,  // black pixels touching no non-black edge neighbour turn white
    EXPAND_PLUS = 1,      // non-black pixels with a black edge neighbour turn black
    EXPAND_SQUARE = 2,    // non-black pixels with any black neighbour of eight turn black
};

// P as the key message brings it: Ctrl+P grows over eight neighbours, else Shift+P keeps the
// boundary, else P grows over four. Neither tests nor sets tool_busy: every press is a step.
void expand_black_key(PlatformWindow* window, uint32_t key);

// One step on the client area, judged on the captured pixels only (so exactly one pixel wide);
// neighbours outside the client area do not exist. Writes back the picture part only; gives up
// without touching the window when memory is short.
void expand_black(PlatformWindow* window, ExpandMode mode);
