// The plain expansion of the octant, cell by cell with four stores each, kept to check the fast one.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/cell_picture.h"
#include "engine/octant_store.h"

using namespace vexilant;

// Rows h .. 2h from the cells in storage order, then rows h - k as copies of whole rows h + k.
inline void expand_octant_reference(uint8_t* image, const uint8_t* cells, int32_t grid_size) {
    const int32_t h = grid_size / 2;
    const ptrdiff_t stride = image_stride(grid_size);
    uint8_t* centre = image + h * stride + h;
    for (int32_t y = 0; y <= h; ++y) {
        const uint8_t* row = cells + cell_index(0, y);
        for (int32_t x = 0; x <= y; ++x) {
            const uint8_t v = row[x];
            centre[y * stride + x] = v;
            centre[x * stride + y] = v;
            centre[y * stride - x] = v;
            centre[x * stride - y] = v;
        }
    }
    for (int32_t k = 1; k <= h; ++k) {
        std::memcpy(image + (h - k) * stride, image + (h + k) * stride, static_cast<size_t>(stride));
    }
}
