// Two-colour pictures read a band of rows at a time.
// SPDX-License-Identifier: MIT
#include "output/cell_rows.h"

#include <algorithm>
#include <cstring>

#include "engine/picture_rows.h"

// Serves a picture as top-down rows without padding, whether its cells come from a grid or from a
// bitmap in memory. grid_cell_rows and cell_rows_of each wrap their source in a read closure, so a
// writer need not know which it has. The writer takes band_rows as its step, gets a buffer of that
// size from band_room, and widens rows with blow_up_row when scaling.
int32_t band_rows(int32_t width, int32_t height) {
    const int64_t fit = width > 0 ? CELL_ROWS_BAND_BYTES / width : 1;
    // The inner max keeps the upper bound at 1 or more, as std::clamp needs low <= high even for a
    // height of 0.
    return static_cast<int32_t>(std::clamp<int64_t>(fit, 1, std::max(height, 1)));
}

CellRows grid_cell_rows(const vexilant::Grid& grid, RgbValue color0, RgbValue color1,
                        vexilant::WorkerPool* pool) {
    CellRows rows;
    rows.width = grid.size();
    rows.height = grid.size();
    rows.color0 = color0;
    rows.color1 = color1;
    rows.read = [&grid, pool](int32_t first, int32_t count, uint8_t* out) {
        vexilant::picture_rows(grid, first, count, out, pool);
    };
    return rows;
}

CellRows cell_rows_of(const ImageInfo& info, const uint8_t* bits) {
    CellRows rows;
    rows.width = info.bi_width;
    rows.height = info.bi_height;
    rows.color0 = info.palette[0];
    rows.color1 = info.palette[1];
    const size_t stride = static_cast<size_t>(vexilant::image_stride(info.bi_width));
    const int32_t width = info.bi_width, height = info.bi_height;
    rows.read = [bits, stride, width, height](int32_t first, int32_t count, uint8_t* out) {
        // Stored rows run bottom-up: with height 3, y = 0 copies stored row 2. Only width bytes
        // are taken, dropping the stride's padding.
        for (int32_t y = first; y < first + count; ++y)
            std::memcpy(out + static_cast<size_t>(y - first) * width, bits + (height - 1 - y) * stride,
                        static_cast<size_t>(width));
    };
    return rows;
}

uint8_t* band_room(const CellRows& rows, std::vector<uint8_t>* own) {
    if (rows.band != nullptr) return rows.band;
    // Holds one band, so a read into it must not ask for more than band_rows rows.
    own->resize(static_cast<size_t>(band_rows(rows.width, rows.height)) * rows.width);
    return own->data();
}

void blow_up_row(const uint8_t* row, int32_t width, int32_t scale, uint8_t* out) {
    if (scale == 1) {
        std::memcpy(out, row, static_cast<size_t>(width));
        return;
    }
    for (int32_t x = 0; x < width; ++x)
        std::memset(out + static_cast<size_t>(x) * scale, row[x], static_cast<size_t>(scale));
}
