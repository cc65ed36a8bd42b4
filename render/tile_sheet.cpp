// The tile sheet of successive generations, placed by the tiled fullscreen's own layout.
// SPDX-License-Identifier: MIT
#include "render/tile_sheet.h"

#include <cstdlib>
#include <cstring>

#include "raster/tile_layout.h"
#include "render/render_run.h"

using namespace vexilant;

std::string parse_sheet_size(const std::string& text, int32_t* across, int32_t* down) {
    const std::string reason = "write COLSxROWS, two whole numbers of at least 1";
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 == text.size()) return reason;
    int64_t values[2] = {0, 0};
    const std::string parts[2] = {text.substr(0, x), text.substr(x + 1)};
    for (int i = 0; i < 2; ++i) {
        for (char c : parts[i]) {
            if (c < '0' || c > '9') return reason;
            values[i] = values[i] * 10 + (c - '0');
            if (values[i] > 0x7FFFFFFF) return "a side goes up to 2147483647 tiles";
        }
        if (values[i] < 1) return reason;
    }
    *across = static_cast<int32_t>(values[0]);
    *down = static_cast<int32_t>(values[1]);
    return {};
}

void draw_tile_sheet(RenderRun& run, int32_t across, int32_t down, ImageInfo* info,
                     std::vector<uint8_t>* bits, const GrowthProgress& progress) {
    const int32_t n = run.grid.size();
    const int32_t width = across * n;
    const int32_t height = down * n;
    fill_image_info(info, width, height, run.info.palette[0], run.info.palette[1]);
    // Every byte 0: the dead colour behind the tiles and in the padding.
    bits->assign(static_cast<size_t>(image_bytes(width, height)), 0);
    const int32_t sheet_stride = image_stride(width);
    const int32_t tile_stride = image_stride(n);
    const TileLayout layout = tile_layout(width, height, n);
    const int64_t total = static_cast<int64_t>(across) * down;

    for (int64_t k = 0; k < total; ++k) {
        if (k > 0) run.grid.step(&run.pool);
        run.expand();
        int32_t left = 0, top = 0;
        tile_position(layout, static_cast<int32_t>(k), &left, &top);
        // The sheet's rows are bottom-up like the tile's: tile row r (from the bottom) lands on
        // sheet row height - top - n + r.
        for (int32_t r = 0; r < n; ++r)
            std::memcpy(bits->data() + static_cast<size_t>(height - top - n + r) * sheet_stride + left,
                        run.bits.get() + static_cast<size_t>(r) * tile_stride, static_cast<size_t>(n));
        if (progress) progress(k + 1, total);
    }
}
