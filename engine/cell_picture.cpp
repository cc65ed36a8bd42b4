// The cell picture's header.
// SPDX-License-Identifier: MIT
#include "cell_picture.h"

namespace vexilant {

// Writes all the header's fields without reading any, so info may start uninitialized; the image
// size counts padded rows, so a 5 x 5 picture gets 8 * 5 = 40 bytes.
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

}  // namespace vexilant
