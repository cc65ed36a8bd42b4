// Shared by the fuzz targets: reading the input as a stream of choices, the picture's symmetry check.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "display/cell_image.h"

// Takes bytes from the front of the input; past its end every byte is 0.
struct FuzzBytes {
    const uint8_t* data;
    size_t size;
    uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    uint32_t u32() { return byte() | byte() << 8 | byte() << 16 | static_cast<uint32_t>(byte()) << 24; }
    // A value in [low, high].
    int32_t in_range(int32_t low, int32_t high) {
        return low + static_cast<int32_t>(u32() % static_cast<uint32_t>(high - low + 1));
    }
};

// Whether the N x N picture (bottom-up rows of image_stride(N) bytes) has the eight symmetries of
// the square about its centre: the mirror in x and in the diagonal generate them all.
inline bool picture_is_symmetric(const uint8_t* bits, int32_t n) {
    const int32_t stride = image_stride(n);
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            const uint8_t cell = bits[y * stride + x];
            if (cell != bits[y * stride + (n - 1 - x)] || cell != bits[x * stride + y]) return false;
        }
    }
    return true;
}
