// The BMP file form of the cell picture: 14-byte file header, the 48-byte ImageInfo, the pixel rows.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cell_picture.h"
#include "output/cell_rows.h"
#include "output/file_write.h"

using vexilant::ImageInfo;
using vexilant::RgbValue;

constexpr int32_t BMP_FILE_HEADER_SIZE = 14;
constexpr int32_t BMP_PIXEL_OFFSET = 62;  // file header + ImageInfo

// Little-endian stores, whatever the host order.
inline void put_u16_le(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}
inline void put_u32_le(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The 14-byte file header of every BMP form: "BM", the file's size, two reserved words, the
// offset of the pixel rows.
void put_bmp_file_header(uint8_t out[BMP_FILE_HEADER_SIZE], uint32_t file_size, uint32_t pixel_offset);

// Bytes of the pixel rows as the header gives them: image_stride(biWidth) * biHeight.
int64_t dib_pixel_bytes(const ImageInfo& info);

// The whole file: "BM", size, reserved, offset 62, the header, the rows.
std::vector<uint8_t> bmp_file_bytes(const ImageInfo& info, const uint8_t* bits);

// The clipboard's device-independent bitmap: the file without its first 14 bytes.
std::vector<uint8_t> dib_bytes(const ImageInfo& info, const uint8_t* bits);

// The BMP file of the picture at path (write_file_chunks, output/file_write.h).
bool write_bmp_file(const std::string& path, const ImageInfo& info, const uint8_t* bits, std::string* error);

// The BMP file of the picture blown up by scale (>= 1, each pixel scale x scale) into out, a band of
// rows at a time: the header of the blown-up picture in the rows' colours, then its rows bottom row
// first, each padded with 0 to a multiple of four bytes; the bytes bmp_file_bytes gives for that
// picture with zero padding. False when a write failed (out says why at its commit).
bool put_bmp_rows(FileWriter* out, const CellRows& rows, int32_t scale);
