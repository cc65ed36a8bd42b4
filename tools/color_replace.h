// Colour replace (keys G and J): every client pixel of one colour, connected or not, recoloured
// plainly or with a radial gradient around the cursor point.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "core/app_state.h"

struct PlatformWindow;

// G or J as the key message brings it (key is 'G' or 'J'). Ignored while tool_busy; otherwise sets
// tool_busy (also when the point then lies outside the client area) and replaces from the message's
// cursor point. J: the colour under the point becomes white (black with Ctrl). G: white pixels
// (Shift), black pixels (Ctrl) or the colour under the point become a gradient from fill_color at
// the point to fill_color2 at the farthest of them.
void color_replace_key(PlatformWindow* window, uint32_t key);

// Recolours every client pixel whose colour is target (-1: the colour at client point (x, y)).
// near_color == far_color: plain replacement. Otherwise a pixel at squared distance d2 from the
// point gets blend_color(near, far, integer_sqrt(d2) * 255 / R), R = integer_sqrt(max_d2) or 1.
// Writes back the whole client area in window mode, the picture part in fullscreen. Does nothing
// for a point outside the client area.
void replace_color(PlatformWindow* window, int32_t x, int32_t y, int32_t target, RgbValue near_color,
                   RgbValue far_color);

// Floor of the square root, for 0 <= n < 2^31: Newton steps from a start above the root.
int32_t integer_sqrt(int32_t n);

// Index of the highest set bit (0 for 1); -1 for 0.
int32_t floor_log2(uint32_t n);
