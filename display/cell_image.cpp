// The viewer's cell picture: its header, palette and pixel rows.
// SPDX-License-Identifier: MIT
#include "display/cell_image.h"

#include <cstdlib>

bool init_cell_image(int32_t width, int32_t height, RgbValue color0, RgbValue color1) {
    const int64_t bytes = image_bytes(width, height);
    // Rows start cleared: dead cells and zero padding until the first generation is expanded.
    uint8_t* bits = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1));
    if (bits == nullptr) return false;
    if (app.image_info == nullptr) {
        app.image_info = static_cast<ImageInfo*>(std::calloc(1, sizeof(ImageInfo)));
        if (app.image_info == nullptr) {
            std::free(bits);
            return false;
        }
    }
    fill_image_info(app.image_info, width, height, color0, color1);
    std::free(app.image_bits);
    app.image_bits = bits;
    return true;
}

void release_cell_image() {
    std::free(app.image_info);
    app.image_info = nullptr;
    std::free(app.image_bits);
    app.image_bits = nullptr;
}
