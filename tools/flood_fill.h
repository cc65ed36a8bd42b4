// Gradient flood fill (keys F and L): the region of equal colour under the cursor, and its mirror
// images, coloured by breadth-first distance from the start points.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "core/app_state.h"
#include "raster/canvas.h"

struct PlatformWindow;

// The word of every frame-ring pixel during a fill; no colour and no layer mark equals it.
constexpr int32_t FRAME_MARKER = INT32_MIN;

// What flood_distances returns when its queue cannot be had; the caller writes nothing back.
constexpr int32_t FLOOD_OUT_OF_MEMORY = -1;

// F or L as the key message brings it (key is 'F' or 'L'). Ignored while tool_busy, over the shown
// rule bar in window mode, and for Ctrl+F unless the pixel under the cursor is white. Otherwise
// sets tool_busy and fills from the message's cursor point: F from fill_color to fill_color2, L in
// white (black with Ctrl); Shift adds the eight mirror images, Caps Lock adds diagonal steps.
void flood_fill_key(PlatformWindow* window, uint32_t key);

// Fills from client point (x, y) (and its mirror images when all_octets) through the pixels of the
// first in-area seed's colour; a pixel of layer k gets blend_color(near, far, 255 * (k + 1) / R).
// Writes back the picture part only.
void gradient_flood_fill(PlatformWindow* window, int32_t x, int32_t y, bool all_octets, bool diagonal,
                         RgbValue near_color, RgbValue far_color);

// The start points of a fill in their fixed order: (x, y) alone, or with all_octets (x, y) followed
// by its eight images about the centre of the picture (of the tile under the point in tiled
// fullscreen). Points may lie outside the client area. Returns the count, 1 or 9.
int32_t flood_seeds(PlatformWindow* window, int32_t x, int32_t y, bool all_octets, Point seeds[9]);

// Breadth-first marking on a framed W x H surface whose words are masked colours inside a ring of
// FRAME_MARKER: every reached pixel of layer k (seeds are layer 0) gets the word -(k + 1). The
// first seed inside the client area fixes the colour spread through; later in-area seeds start at
// layer 0 whatever their colour. Returns R, 1 + the last layer taken (0 when no seed lies inside),
// or FLOOD_OUT_OF_MEMORY. The queue grows as the wave front needs, so every walk completes.
int32_t flood_distances(uint32_t* pixels, int32_t width, int32_t height, const Point* seeds,
                        int32_t seed_count, bool diagonal);
