// The tiled fullscreen's sheet layout, shared by the viewer's painting and the renderer's tile sheets.
// SPDX-License-Identifier: MIT
#include "raster/tile_layout.h"

TileLayout tile_layout(int32_t width, int32_t height, int32_t n) {
    TileLayout layout;
    layout.across = width / n;
    layout.down = height / n;
    layout.origin_x = (width % n) / 2;
    layout.origin_y = (height % n) / 2;
    layout.extent = n;
    return layout;
}

void tile_position(const TileLayout& layout, int32_t index, int32_t* x, int32_t* y) {
    const int32_t column = index % layout.across;
    const int32_t row = index / layout.across;
    *x = layout.origin_x + column * layout.extent;
    *y = layout.origin_y + row * layout.extent;
}
