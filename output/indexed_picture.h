// Pictures of a few colours (the rule atlas) as one palette index per pixel, and their PNG and BMP
// files. The PNG is deflated in independent strips, so callers can compress the strips on several
// threads; the strips depend only on the picture, so the file does not depend on the threads.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/cell_types.h"

using vexilant::RgbValue;

struct z_stream_s;

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

// width x height bytes, top row first, each an index into palette (at most 256 entries).
struct IndexedPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<RgbValue> palette;
    std::unique_ptr<uint8_t[], FreeDeleter> pixels;  // from calloc
};

// Makes picture width x height, every pixel index 0. False (picture left empty) when memory is short.
bool alloc_indexed_picture(IndexedPicture* picture, int32_t width, int32_t height,
                           const std::vector<RgbValue>& palette);

// The picture blown up by factor (>= 1), every pixel factor x factor. False when memory is short.
bool scale_indexed_picture(const IndexedPicture& picture, int32_t factor, IndexedPicture* out);

// The BMP file: 8 bits per pixel, the palette as its colour table, bottom row first.
std::vector<uint8_t> indexed_bmp_bytes(const IndexedPicture& picture);

// One strip of the PNG's image data: rows first_row .. end_row - 1 with their filter bytes, packed
// to the file's bit depth and deflated as raw deflate data that ends on a byte boundary (the last
// strip ends the stream), with its IDAT chunk's framing and CRC.
struct PngStrip {
    std::vector<uint8_t> chunk;  // length, "IDAT", deflate data, CRC: ready to append
    uint32_t adler = 1;          // Adler-32 of the uncompressed bytes of the strip
    uint64_t raw_size = 0;       // those bytes
    bool ok = false;
};

// Strips are this many rows (the last fewer): enough to compress well, many for threads to share.
int32_t png_strip_rows(const IndexedPicture& picture);
int32_t png_strip_count(const IndexedPicture& picture);

// One thread's compressor, reused from strip to strip (zlib's state is a quarter of a megabyte:
// made once, not once per strip).
struct PngDeflater {
    z_stream_s* stream = nullptr;
    std::vector<uint8_t> raw;  // the strip's packed rows
};

// False when memory is short.
bool png_deflater_init(PngDeflater* deflater);
void png_deflater_end(PngDeflater* deflater);

// Compresses strip index (0 .. png_strip_count - 1). Safe to call for different strips at once,
// each thread with its own deflater.
void deflate_png_strip(const IndexedPicture& picture, int32_t index, PngDeflater* deflater, PngStrip* strip);

// One tEXt chunk: a Latin-1 keyword of 1 to 79 characters and its text.
struct PngTextField {
    std::string key;
    std::string text;
};

// The whole PNG: signature, IHDR, PLTE, a tEXt chunk per field, the zlib header, the strips, the
// checksum, IEND. Empty with *error set when a strip failed.
std::vector<uint8_t> assemble_indexed_png(const IndexedPicture& picture, const std::vector<PngStrip>& strips,
                                          const std::vector<PngTextField>& texts, std::string* error);
