// Whole-factor enlargement of cell and RGB pictures, and the size limits of BMP, PNG and GIF.
// SPDX-License-Identifier: MIT
#include "output/picture_scale.h"

#include <cstring>

#include "engine/memory_need.h"
#include "output/gif_file.h"

using namespace vexilant;

namespace {

// Checks whether an enlarged picture fits its file form and the memory at hand, and enlarges cell
// pictures by a whole factor. The check returns an empty string for acceptance and otherwise a
// message for the user; the enlargement makes no such check itself.
std::string sized(int64_t width, int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

std::string refuse_picture_size(int64_t width, int64_t height, OutputForm form, int64_t working_bytes) {
    constexpr int64_t SIDE_LIMIT = 0x7FFFFFFF;
    // Runs first so that the products below cannot overflow 64 bits: with both sides under 2^31,
    // stride times height stays within 2^62.
    if (width <= 0 || height <= 0 || width > SIDE_LIMIT || height > SIDE_LIMIT)
        return "a picture of " + sized(width, height) + " pixels is too large for any file";
    switch (form) {
        case OutputForm::Gif:
            if (width > GIF_MAX_SIDE || height > GIF_MAX_SIDE)
                return "a GIF holds at most " + std::to_string(GIF_MAX_SIDE) + " pixels a side, not " +
                       sized(width, height);
            break;
        case OutputForm::Png:
            // libpng's simplified writer steps over rows with a signed 32-bit stride.
            if (width * 3 > SIDE_LIMIT)
                return "a PNG row of " + std::to_string(width) + " pixels is too long for the PNG writer";
            break;
        default: {
            // Rows are padded to a multiple of 4 bytes, so a width of 5 takes 8 bytes and a width
            // of 8 stays at 8.
            const int64_t stride = (width + 3) & ~int64_t{3};  // 8 bits per pixel
            // The two headers and a colour table of 256 four-byte entries precede the pixels;
            // 65536 x 65536 is therefore refused, its pixels alone exceeding the limit by one
            // byte.
            const int64_t file_size = 14 + 40 + 1024 + stride * height;
            if (file_size > 0xFFFFFFFF)
                return "a BMP file of " + sized(width, height) +
                       " pixels would be larger than the format's limit of 4 GiB";
            break;
        }
    }
    const int64_t available = memory_available();
    // A negative figure from memory_available skips this check.
    if (available >= 0 && working_bytes > available)
        return "not enough memory for a picture of " + sized(width, height) + " pixels (" +
               std::to_string(working_bytes / (1024 * 1024)) + " MiB needed, " +
               std::to_string(available / (1024 * 1024)) + " MiB available)";
    return {};
}

// Works with one byte per pixel in both pictures. Both enlarged sides are computed in 32 bits and
// must fit there.
void scale_cell_picture(const ImageInfo& info, const uint8_t* bits, int32_t factor, ImageInfo* out_info,
                        std::vector<uint8_t>* out_bits) {
    const int32_t width = info.bi_width * factor;
    const int32_t height = info.bi_height * factor;
    const int32_t stride = image_stride(info.bi_width);
    const int32_t out_stride = image_stride(width);
    fill_image_info(out_info, width, height, info.palette[0], info.palette[1]);
    // Zeroing also sets any padding at the row ends, which the loop below does not fill.
    out_bits->assign(static_cast<size_t>(image_bytes(width, height)), 0);
    uint8_t* out = out_bits->data();
    for (int32_t y = 0; y < info.bi_height; ++y) {
        const uint8_t* row = bits + static_cast<size_t>(y) * stride;
        uint8_t* first = out + static_cast<size_t>(y) * factor * out_stride;
        for (int32_t x = 0; x < info.bi_width; ++x) std::memset(first + x * factor, row[x], factor);
        // Only the first of each group of factor rows is built pixel by pixel; the rest are copied
        // from it, padding included.
        for (int32_t copy = 1; copy < factor; ++copy)
            std::memcpy(first + static_cast<size_t>(copy) * out_stride, first,
                        static_cast<size_t>(out_stride));
    }
}
