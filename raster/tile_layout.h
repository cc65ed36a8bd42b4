// The sheet of N x N tiles of tiled fullscreen: how many fit, where the block starts, where tile k lies.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

struct TileLayout {
    int32_t across;    // columns of tiles: width / N
    int32_t down;      // rows of tiles: height / N
    int32_t origin_x;  // left of tile 0: half the horizontal margin, the odd pixel to the right
    int32_t origin_y;  // top of tile 0: half the vertical margin, the odd pixel to the bottom
    int32_t extent;    // side of a tile, N
};

// The centred block of whole tiles of side n on a width x height area; n > 0.
TileLayout tile_layout(int32_t width, int32_t height, int32_t n);

// Top-left corner of tile index (numbered left to right, then top to bottom); layout.across > 0.
void tile_position(const TileLayout& layout, int32_t index, int32_t* x, int32_t* y);
