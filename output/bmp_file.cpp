// The BMP file and clipboard forms of the cell picture, handed to the one file writer.
// SPDX-License-Identifier: MIT
#include "output/bmp_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/cell_picture.h"

using namespace vexilant;

namespace {

// The size field comes from the same dib_pixel_bytes that sizes the body, so the two agree; a
// picture without pixel rows gives 62.
void build_file_header(uint8_t out[BMP_FILE_HEADER_SIZE], const ImageInfo& info) {
    put_bmp_file_header(out, static_cast<uint32_t>(BMP_PIXEL_OFFSET + dib_pixel_bytes(info)),
                        BMP_PIXEL_OFFSET);
}

}  // namespace

// All 14 bytes are set, which write_bmp_file relies on because its header array starts
// uninitialised. Storing byte by byte lets the 32-bit fields sit at the unaligned offsets 2 and
// 10.
void put_bmp_file_header(uint8_t out[BMP_FILE_HEADER_SIZE], uint32_t file_size, uint32_t pixel_offset) {
    out[0] = 'B';
    out[1] = 'M';
    put_u32_le(out + 2, file_size);
    put_u16_le(out + 6, 0);
    put_u16_le(out + 8, 0);
    put_u32_le(out + 10, pixel_offset);
}

int64_t dib_pixel_bytes(const ImageInfo& info) {
    // A zero or negative side counts as no pixels, so a negative side cannot turn into a huge
    // length when the callers cast to size_t.
    if (info.bi_width <= 0 || info.bi_height <= 0) return 0;
    return image_bytes(info.bi_width, info.bi_height);
}

std::vector<uint8_t> bmp_file_bytes(const ImageInfo& info, const uint8_t* bits) {
    std::vector<uint8_t> bytes(BMP_PIXEL_OFFSET + static_cast<size_t>(dib_pixel_bytes(info)));
    build_file_header(bytes.data(), info);
    // The struct is copied as it lies in memory: its 48 bytes fill offsets 14 to 61, right up to
    // the pixel rows.
    std::memcpy(bytes.data() + BMP_FILE_HEADER_SIZE, &info, sizeof info);
    // Without pixel rows bits is not touched, so it may then be null.
    if (bytes.size() > BMP_PIXEL_OFFSET) {
        std::memcpy(bytes.data() + BMP_PIXEL_OFFSET, bits, bytes.size() - BMP_PIXEL_OFFSET);
    }
    return bytes;
}

std::vector<uint8_t> dib_bytes(const ImageInfo& info, const uint8_t* bits) {
    size_t pixels = static_cast<size_t>(dib_pixel_bytes(info));
    std::vector<uint8_t> bytes(sizeof info + pixels);
    std::memcpy(bytes.data(), &info, sizeof info);
    if (pixels > 0) std::memcpy(bytes.data() + sizeof info, bits, pixels);
    return bytes;
}

// Written in three pieces so the pixel rows (up to 1 GiB) are not copied first.
bool write_bmp_file(const std::string& path, const ImageInfo& info, const uint8_t* bits, std::string* error) {
    uint8_t header[BMP_FILE_HEADER_SIZE];
    build_file_header(header, info);
    // The chunks only point at header, info and bits, which must stay unchanged until the write
    // returns. An empty last chunk is skipped by the write loops.
    WriteChunk chunks[3] = {
        {header, sizeof header},
        {reinterpret_cast<const uint8_t*>(&info), sizeof info},
        {bits, static_cast<size_t>(dib_pixel_bytes(info))},
    };
    return write_file_chunks(path, chunks, 3, error);
}

bool put_bmp_rows(FileWriter* out, const CellRows& rows, int32_t scale) {
    ImageInfo info;
    fill_image_info(&info, rows.width * scale, rows.height * scale, rows.color0, rows.color1);
    uint8_t header[BMP_FILE_HEADER_SIZE];
    build_file_header(header, info);
    const int32_t band = band_rows(rows.width, rows.height);
    std::vector<uint8_t> own, blown_up;
    uint8_t* base = band_room(rows, &own);
    // A row of the file: the blown-up row, then its padding of 0 to a multiple of four bytes.
    const size_t row_bytes = static_cast<size_t>(info.bi_width);
    static constexpr uint8_t PADDING[3] = {0, 0, 0};
    const size_t padding = static_cast<size_t>(image_stride(info.bi_width)) - row_bytes;
    if (scale > 1) blown_up.resize(row_bytes);
    bool written = out->write(header, sizeof header) && out->write(&info, sizeof info);
    // The file's first row is the picture's last: bands from the bottom, each read top row first.
    for (int32_t end = rows.height; written && end > 0; end -= band) {
        const int32_t first = std::max(0, end - band);
        rows.read(first, end - first, base);
        for (int32_t y = end - 1; written && y >= first; --y) {
            const uint8_t* row = base + static_cast<size_t>(y - first) * rows.width;
            if (scale > 1) {
                blow_up_row(row, rows.width, scale, blown_up.data());
                row = blown_up.data();
            }
            for (int32_t copy = 0; written && copy < scale; ++copy)
                written = out->write(row, row_bytes) && out->write(PADDING, padding);
        }
    }
    return written;
}
