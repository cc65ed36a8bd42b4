// Few-colour pictures: scaling, the 8-bit BMP, and the PNG framing around zlib-deflated strips.
//
// libpng compresses a picture as one stream on one thread; an atlas of 1024 rules would spend most
// of its time there. The PNG layout is simple enough to frame here (IHDR, PLTE, IDAT, IEND, each
// with zlib's CRC-32) while zlib does the compression, strip by strip as pigz does: every strip but
// the last ends with a sync flush, so the deflate streams join into one, and the Adler-32 checksums
// of the strips combine into the stream's.
// SPDX-License-Identifier: MIT
#include "output/indexed_picture.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "output/bmp_file.h"

namespace {

void put_u32_be(std::vector<uint8_t>* out, uint32_t value) {
    for (int i = 3; i >= 0; --i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Appends a chunk: length, type, data, CRC-32 over type and data.
void append_chunk(std::vector<uint8_t>* out, const char type[4], const uint8_t* data, size_t size) {
    put_u32_be(out, static_cast<uint32_t>(size));
    const size_t type_at = out->size();
    out->insert(out->end(), type, type + 4);
    if (size > 0) out->insert(out->end(), data, data + size);
    const uLong crc = crc32(0, out->data() + type_at, static_cast<uInt>(size + 4));
    put_u32_be(out, static_cast<uint32_t>(crc));
}

int32_t bit_depth(const IndexedPicture& picture) {
    const size_t colors = picture.palette.size();
    if (colors <= 2) return 1;
    if (colors <= 4) return 2;
    if (colors <= 16) return 4;
    return 8;
}

size_t packed_row_bytes(const IndexedPicture& picture) {
    return (static_cast<size_t>(picture.width) * bit_depth(picture) + 7) / 8;
}

// One row with its filter byte (0, none: the usual choice for palette pictures), the indexes
// packed most significant bits first.
void pack_row(const IndexedPicture& picture, int32_t y, uint8_t* out) {
    const int32_t depth = bit_depth(picture);
    const uint8_t* row = picture.pixels.get() + static_cast<size_t>(y) * picture.width;
    out[0] = 0;
    uint8_t* packed = out + 1;
    if (depth == 8) {
        std::memcpy(packed, row, static_cast<size_t>(picture.width));
        return;
    }
    const int32_t per_byte = 8 / depth;
    const int32_t whole = picture.width / per_byte;
    for (int32_t i = 0; i < whole; ++i) {
        const uint8_t* p = row + i * per_byte;
        uint32_t byte = 0;
        for (int32_t k = 0; k < per_byte; ++k) byte = (byte << depth) | p[k];
        packed[i] = static_cast<uint8_t>(byte);
    }
    const int32_t rest = picture.width - whole * per_byte;
    if (rest > 0) {
        uint32_t byte = 0;
        for (int32_t k = 0; k < per_byte; ++k)
            byte = (byte << depth) | (k < rest ? row[whole * per_byte + k] : 0);
        packed[whole] = static_cast<uint8_t>(byte);
    }
}

}  // namespace

bool alloc_indexed_picture(IndexedPicture* picture, int32_t width, int32_t height,
                           const std::vector<RgbValue>& palette) {
    *picture = IndexedPicture{};
    if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 256) return false;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    uint8_t* pixels = static_cast<uint8_t*>(std::calloc(count, 1));
    if (pixels == nullptr) return false;
    picture->pixels.reset(pixels);
    picture->width = width;
    picture->height = height;
    picture->palette = palette;
    return true;
}

bool scale_indexed_picture(const IndexedPicture& picture, int32_t factor, IndexedPicture* out) {
    if (!alloc_indexed_picture(out, picture.width * factor, picture.height * factor, picture.palette))
        return false;
    const size_t out_width = static_cast<size_t>(out->width);
    for (int32_t y = 0; y < picture.height; ++y) {
        const uint8_t* row = picture.pixels.get() + static_cast<size_t>(y) * picture.width;
        uint8_t* first = out->pixels.get() + static_cast<size_t>(y) * factor * out_width;
        for (int32_t x = 0; x < picture.width; ++x)
            std::memset(first + static_cast<size_t>(x) * factor, row[x], static_cast<size_t>(factor));
        for (int32_t copy = 1; copy < factor; ++copy) std::memcpy(first + copy * out_width, first, out_width);
    }
    return true;
}

std::vector<uint8_t> indexed_bmp_bytes(const IndexedPicture& picture) {
    const int64_t stride = (static_cast<int64_t>(picture.width) + 3) & ~int64_t{3};
    const int64_t table_bytes = 4 * static_cast<int64_t>(picture.palette.size());
    const int64_t offset = BMP_FILE_HEADER_SIZE + 40 + table_bytes;
    const int64_t pixel_bytes = stride * picture.height;
    std::vector<uint8_t> bytes(static_cast<size_t>(offset + pixel_bytes));
    uint8_t* out = bytes.data();
    put_bmp_file_header(out, static_cast<uint32_t>(offset + pixel_bytes), static_cast<uint32_t>(offset));
    uint8_t* info = out + BMP_FILE_HEADER_SIZE;
    put_u32_le(info, 40);
    put_u32_le(info + 4, static_cast<uint32_t>(picture.width));
    put_u32_le(info + 8, static_cast<uint32_t>(picture.height));  // positive: bottom row first
    put_u16_le(info + 12, 1);
    put_u16_le(info + 14, 8);
    put_u32_le(info + 20, static_cast<uint32_t>(pixel_bytes));
    put_u32_le(info + 32, static_cast<uint32_t>(picture.palette.size()));
    for (size_t k = 0; k < picture.palette.size(); ++k) put_u32_le(info + 40 + 4 * k, picture.palette[k]);
    for (int32_t y = 0; y < picture.height; ++y)
        std::memcpy(out + offset + stride * (picture.height - 1 - y),
                    picture.pixels.get() + static_cast<size_t>(y) * picture.width,
                    static_cast<size_t>(picture.width));
    return bytes;
}

int32_t png_strip_rows(const IndexedPicture& picture) {
    // About 64 KiB of packed rows per strip: dozens of strips for a large atlas, so threads
    // share them evenly, each still long enough for deflate's 32 KiB window.
    const size_t row = packed_row_bytes(picture) + 1;
    const size_t rows = (size_t{64} << 10) / row;
    return rows < 1
               ? 1
               : (rows > static_cast<size_t>(picture.height) ? picture.height : static_cast<int32_t>(rows));
}

int32_t png_strip_count(const IndexedPicture& picture) {
    const int32_t rows = png_strip_rows(picture);
    return (picture.height + rows - 1) / rows;
}

bool png_deflater_init(PngDeflater* deflater) {
    deflater->stream = new (std::nothrow) z_stream;
    if (deflater->stream == nullptr) return false;
    std::memset(deflater->stream, 0, sizeof(z_stream));
    // Raw deflate (negative window bits): the one zlib header and trailer are added on assembly.
    if (deflateInit2(deflater->stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        delete deflater->stream;
        deflater->stream = nullptr;
        return false;
    }
    return true;
}

void png_deflater_end(PngDeflater* deflater) {
    if (deflater->stream != nullptr) {
        deflateEnd(deflater->stream);
        delete deflater->stream;
        deflater->stream = nullptr;
    }
    std::vector<uint8_t>().swap(deflater->raw);
}

void deflate_png_strip(const IndexedPicture& picture, int32_t index, PngDeflater* deflater, PngStrip* strip) {
    *strip = PngStrip{};
    if (deflater->stream == nullptr) return;
    z_stream& stream = *deflater->stream;
    const int32_t rows = png_strip_rows(picture);
    const int32_t first = index * rows;
    const int32_t end = first + rows < picture.height ? first + rows : picture.height;
    const bool last = end == picture.height;
    const size_t row_bytes = packed_row_bytes(picture) + 1;
    std::vector<uint8_t>& raw = deflater->raw;
    raw.resize(row_bytes * static_cast<size_t>(end - first));
    for (int32_t y = first; y < end; ++y) pack_row(picture, y, raw.data() + row_bytes * (y - first));
    strip->raw_size = raw.size();
    strip->adler = static_cast<uint32_t>(adler32(1, raw.data(), static_cast<uInt>(raw.size())));

    if (deflateReset(&stream) != Z_OK) return;
    std::vector<uint8_t> chunk(8 + deflateBound(&stream, static_cast<uLong>(raw.size())) + 16 + 4);
    stream.next_in = raw.data();
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = chunk.data() + 8;
    stream.avail_out = static_cast<uInt>(chunk.size() - 8 - 4);
    // Every strip but the last ends on a byte boundary with a sync flush, so the next one can follow.
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool done = last ? result == Z_STREAM_END : (result == Z_OK && stream.avail_in == 0);
    if (!done) return;
    const size_t size = stream.total_out;

    chunk.resize(8 + size + 4);
    for (int i = 0; i < 4; ++i) chunk[i] = static_cast<uint8_t>(size >> (8 * (3 - i)));
    std::memcpy(chunk.data() + 4, "IDAT", 4);
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(size + 4));
    for (int i = 0; i < 4; ++i) chunk[8 + size + i] = static_cast<uint8_t>(crc >> (8 * (3 - i)));
    strip->chunk.swap(chunk);
    strip->ok = true;
}

std::vector<uint8_t> assemble_indexed_png(const IndexedPicture& picture, const std::vector<PngStrip>& strips,
                                          const std::vector<PngTextField>& texts, std::string* error) {
    for (const PngStrip& strip : strips) {
        if (!strip.ok) {
            if (error) *error = "PNG encoding failed: zlib could not compress the picture";
            return {};
        }
    }
    size_t total = 8 + 25 + 12 + 3 * picture.palette.size() + 14 + 16 + 12;
    for (const PngStrip& strip : strips) total += strip.chunk.size();
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.reserve(total);
    uint8_t header[13];
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<uint8_t>(static_cast<uint32_t>(picture.width) >> (8 * (3 - i)));
        header[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(picture.height) >> (8 * (3 - i)));
    }
    header[8] = static_cast<uint8_t>(bit_depth(picture));
    header[9] = 3;  // colour type: palette
    header[10] = 0;
    header[11] = 0;
    header[12] = 0;
    append_chunk(&out, "IHDR", header, sizeof header);
    std::vector<uint8_t> palette;
    for (RgbValue color : picture.palette) {
        palette.push_back(static_cast<uint8_t>(color >> 16));
        palette.push_back(static_cast<uint8_t>(color >> 8));
        palette.push_back(static_cast<uint8_t>(color));
    }
    append_chunk(&out, "PLTE", palette.data(), palette.size());
    for (const PngTextField& field : texts) {
        std::vector<uint8_t> data(field.key.begin(), field.key.end());
        data.push_back(0);  // the keyword ends at its NUL; the text runs to the chunk's end
        data.insert(data.end(), field.text.begin(), field.text.end());
        append_chunk(&out, "tEXt", data.data(), data.size());
    }

    // zlib header for a 32 KiB window and the default level: 0x78 0x9C.
    const uint8_t zlib_header[2] = {0x78, 0x9C};
    append_chunk(&out, "IDAT", zlib_header, sizeof zlib_header);
    uLong adler = 1;
    for (const PngStrip& strip : strips) {
        out.insert(out.end(), strip.chunk.begin(), strip.chunk.end());
        adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.raw_size));
    }
    const uint8_t trailer[4] = {static_cast<uint8_t>(adler >> 24), static_cast<uint8_t>(adler >> 16),
                                static_cast<uint8_t>(adler >> 8), static_cast<uint8_t>(adler)};
    append_chunk(&out, "IDAT", trailer, sizeof trailer);
    append_chunk(&out, "IEND", nullptr, 0);
    return out;
}
