// The tile sheet of successive generations, placed by the tiled fullscreen's own layout.
// SPDX-License-Identifier: MIT
#include "render/tile_sheet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "raster/tile_layout.h"
#include "render/render_run.h"

using namespace vexilant;

// Returns an empty string on success and otherwise the reason for refusal; the outputs are written
// only on success. "8x5" gives 8 across and 5 down, while "8x5x2" is refused because its second x
// lands among the digits of the second side.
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
            // Checked after each digit, so the value is at most 2147483647 before the next
            // multiplication and 64 bits cannot overflow, however long the text.
            if (values[i] > 0x7FFFFFFF) return "a side goes up to 2147483647 tiles";
        }
        if (values[i] < 1) return reason;
    }
    *across = static_cast<int32_t>(values[0]);
    *down = static_cast<int32_t>(values[1]);
    return {};
}

// Steps the run's own grid, which is left at the last generation drawn.
void draw_tile_sheet(RenderRun& run, int32_t across, int32_t down, ImageInfo* info,
                     std::vector<uint8_t>* bits, const GrowthProgress& progress) {
    const int32_t n = run.grid.size();
    const int32_t width = across * n;
    const int32_t height = down * n;
    fill_image_info(info, width, height, run.options.color0, run.options.color1);
    // Every byte 0: the dead colour behind the tiles and in the padding.
    bits->assign(static_cast<size_t>(image_bytes(width, height)), 0);
    const int32_t sheet_stride = image_stride(width);
    const TileLayout layout = tile_layout(width, height, n);
    const int64_t total = static_cast<int64_t>(across) * down;
    // Made once but read after every step, so it must follow the grid's current cells, not a
    // snapshot.
    const CellRows tile = picture_of(run, run.grid);
    const int32_t band = band_rows(n, n);
    std::vector<uint8_t> rows(static_cast<size_t>(band) * n);

    for (int64_t k = 0; k < total; ++k) {
        // No step before the first tile: it shows the grid as passed in, and a 3 x 2 sheet takes 5
        // steps.
        if (k > 0) run.grid.step(&run.pool);
        int32_t left = 0, top = 0;
        tile_position(layout, static_cast<int32_t>(k), &left, &top);
        // The sheet's rows are bottom-up: tile row r (from the top) lands on sheet row
        // height - 1 - top - r.
        for (int32_t first = 0; first < n; first += band) {
            // The last band may be shorter: 63 rows in bands of 16 end with 15.
            const int32_t count = std::min(band, n - first);
            tile.read(first, count, rows.data());
            // With height 6, row 2 of a tile at top 3 goes to sheet row 0.
            for (int32_t r = first; r < first + count; ++r)
                std::memcpy(bits->data() + static_cast<size_t>(height - 1 - top - r) * sheet_stride + left,
                            rows.data() + static_cast<size_t>(r - first) * n, static_cast<size_t>(n));
        }
        if (progress) progress(k + 1, total);
    }
}
