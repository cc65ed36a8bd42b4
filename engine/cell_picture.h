// The cell picture's form: an N x N, 8-bit, two-colour, bottom-up device-independent bitmap, the
// 48-byte header that goes before its rows in a BMP file and on the clipboard, and colour helpers.
// SPDX-License-Identifier: MIT
#pragma once

#include <bit>
#include <cstdint>

#include "api.h"
#include "cell_types.h"

namespace vexilant {

static_assert(std::endian::native == std::endian::little,
              "ImageInfo is laid out as the little-endian bytes of its file and clipboard form");

/// The 40-byte bitmap info header and the two palette entries, byte for byte as exported.
struct ImageInfo {
    uint32_t bi_size;             ///< 40
    int32_t bi_width;             ///< N
    int32_t bi_height;            ///< N, positive: bottom row first
    uint16_t bi_planes;           ///< 1
    uint16_t bi_bit_count;        ///< 8
    uint32_t bi_compression;      ///< 0, BI_RGB
    uint32_t bi_size_image;       ///< image_stride(N) * N
    int32_t bi_x_pels_per_meter;  ///< 0
    int32_t bi_y_pels_per_meter;  ///< 0
    uint32_t bi_clr_used;         ///< 2
    uint32_t bi_clr_important;    ///< 0
    RgbValue palette[2];          ///< color0, color1; bytes blue, green, red, 0 as an RGBQUAD
};
static_assert(sizeof(ImageInfo) == 48, "ImageInfo must be exactly 48 bytes");

/// Smallest multiple of 4 that holds width bytes.
constexpr int32_t image_stride(int32_t width) { return (width + 3) & ~3; }

/// Byte size of the pixel rows of a width x height picture, in a width that cannot overflow.
constexpr int64_t image_bytes(int32_t width, int32_t height) {
    return static_cast<int64_t>(image_stride(width)) * height;
}

/// Fills every field of info for a width x height picture in color0, color1.
VEXILANT_API void fill_image_info(ImageInfo* info, int32_t width, int32_t height, RgbValue color0,
                                  RgbValue color1);

/// Exchanges red and blue, keeps green, clears the top byte: RgbValue <-> COLORREF.
constexpr uint32_t swap_red_blue(uint32_t value) {
    return ((value >> 16) & 0xFF) | (value & 0xFF00) | ((value & 0xFF) << 16);
}

/// The RgbValue of three channels; each contributes its low eight bits.
constexpr RgbValue pack_rgb(uint32_t red, uint32_t green, uint32_t blue) {
    return ((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF);
}

}  // namespace vexilant
