// Expansion of the octant into the full bottom-up cell picture.
#include "core/image_expansion.h"

#include <cstddef>
#include <cstring>

#include "core/octant_store.h"
#include "display/cell_image.h"

void expand_octant(uint8_t* image, const uint8_t* cells, int32_t grid_size) {
    const int32_t h = grid_size / 2;
    const ptrdiff_t stride = image_stride(grid_size);
    uint8_t* centre = image + h * stride + h;   // memory row h, column h

    // Rows h .. 2h: each stored cell (x, y) lands on its four images with a non-negative row offset.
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

    // Rows 0 .. h - 1 mirror the rows above the centre, padding bytes included.
    for (int32_t k = 1; k <= h; ++k) {
        std::memcpy(image + (h - k) * stride, image + (h + k) * stride, static_cast<size_t>(stride));
    }
}
