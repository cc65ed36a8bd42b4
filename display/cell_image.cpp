// The cell picture's header, palette and pixel rows.
// SPDX-License-Identifier: MIT
#include "display/cell_image.h"

#include <cstdlib>

void fill_image_info(ImageInfo* info, int32_t width, int32_t height, RgbValue color0, RgbValue color1) {
    info->bi_size = 40;
    info->bi_width = width;
    info->bi_height = height;
    info->bi_planes = 1;
    info->bi_bit_count = 8;
    info->bi_compression = 0;
    info->bi_size_image = static_cast<uint32_t>(image_bytes(width, height));
    info->bi_x_pels_per_meter = 0;
    info->bi_y_pels_per_meter = 0;
    info->bi_clr_used = 2;
    info->bi_clr_important = 0;
    info->palette[0] = color0;
    info->palette[1] = color1;
}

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
