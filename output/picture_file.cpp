// PNG encoding of the cell picture with libpng, its text chunks, and the choice of file form.
// SPDX-License-Identifier: MIT
#include "output/picture_file.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/cell_picture.h"
#include "engine/quoted_text.h"
#include "output/bmp_file.h"
#include "output/file_write.h"

using namespace vexilant;

namespace {

// Where libpng's output goes: to the caller's sink; a refusal ends the encoding.
void put_to_sink(png_structp png, png_bytep data, png_size_t length) {
    const auto* sink = static_cast<const ByteSink*>(png_get_io_ptr(png));
    if (!(*sink)(data, length)) png_error(png, "the file could not take the bytes");
}

// The bytes already sit in the vector, so there is nothing to flush. It is still passed, because
// with a null flush callback libpng may fall back on its stdio flush, which takes the io pointer
// for a FILE*.
void flush_nothing(png_structp) {}

// libpng reports a failure through this, then longjmps back to encode_png.
void keep_error_message(png_structp png, png_const_charp message) {
    // The error pointer is the message string of png_file_bytes. The temporary built here is
    // destroyed at the end of the statement, so the jump below leaves no live destructor behind.
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = std::string("PNG encoding failed: ") + message;
    // libpng requires that an error handler never returns; this jump lands at the setjmp in
    // png_file_bytes.
    png_longjmp(png, 1);
}

// Without a handler of its own libpng would print warnings to stderr; they do not stop the
// encoding, so they are dropped.
void ignore_warning(png_structp, png_const_charp) {}

}  // namespace

// Written with libpng's full interface, which the text chunks need; the image itself is what its
// simplified writer made before: a two-entry palette, 1 bit per pixel, sRGB, top row first. The
// rows go to libpng one at a time (its row interface), a band of them read at once.
bool encode_png(const CellRows& rows, int32_t scale, const PictureText& notes, const ByteSink& sink,
                std::string* error) {
    // Everything the error return needs is made before setjmp, so the longjmp skips no destructor.
    std::string message = "PNG encoding failed";
    const int32_t width = rows.width * scale;
    const int32_t band = band_rows(rows.width, rows.height);
    std::vector<uint8_t> own, line(scale > 1 ? static_cast<size_t>(width) : 0);
    uint8_t* const base = band_room(rows, &own);
    png_color palette[2];
    const RgbValue colors[2] = {rows.color0, rows.color1};
    for (int i = 0; i < 2; ++i) {
        palette[i].red = static_cast<png_byte>(colors[i] >> 16);
        palette[i].green = static_cast<png_byte>(colors[i] >> 8);
        palette[i].blue = static_cast<png_byte>(colors[i]);
    }
    const std::pair<const char*, const std::string*> fields[] = {
        {"Software", &notes.software}, {"Rule", &notes.rule},     {"Generations", &notes.generations},
        {"Size", &notes.size},         {"Mirror", &notes.mirror},
    };
    png_text texts[5];
    std::memset(texts, 0, sizeof texts);
    for (int i = 0; i < 5; ++i) {
        texts[i].compression = PNG_TEXT_COMPRESSION_NONE;
        texts[i].key = const_cast<png_charp>(fields[i].first);
        texts[i].text = const_cast<png_charp>(fields[i].second->c_str());
        texts[i].text_length = fields[i].second->size();
    }

    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, keep_error_message, ignore_warning);
    png_infop png_info = png ? png_create_info_struct(png) : nullptr;
    if (png_info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        if (error) *error = "PNG encoding failed: out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &png_info);
        if (error) *error = message;
        return false;
    }
    png_set_write_fn(png, const_cast<ByteSink*>(&sink), put_to_sink, flush_nothing);
    png_set_IHDR(png, png_info, static_cast<png_uint_32>(width),
                 static_cast<png_uint_32>(rows.height * scale), 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(png, png_info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_PLTE(png, png_info, palette, 2);
    png_set_text(png, png_info, texts, 5);
    png_write_info(png, png_info);
    png_set_packing(png);  // the picture's bytes 0 and 1 become one bit each
    for (int32_t first = 0; first < rows.height; first += band) {
        const int32_t count = std::min(band, rows.height - first);
        rows.read(first, count, base);
        for (int32_t y = 0; y < count; ++y) {
            uint8_t* row = base + static_cast<size_t>(y) * rows.width;
            if (scale > 1) {
                blow_up_row(row, rows.width, scale, line.data());
                row = line.data();
            }
            for (int32_t copy = 0; copy < scale; ++copy) png_write_row(png, row);
        }
    }
    png_write_end(png, png_info);
    png_destroy_write_struct(&png, &png_info);
    return true;
}

std::vector<uint8_t> png_file_bytes(const ImageInfo& info, const uint8_t* bits, const PictureText& notes,
                                    std::string* error) {
    std::vector<uint8_t> bytes;
    const ByteSink append = [&bytes](const uint8_t* data, size_t size) {
        bytes.insert(bytes.end(), data, data + size);
        return true;
    };
    if (!encode_png(cell_rows_of(info, bits), 1, notes, append, error)) return {};
    return bytes;
}

bool write_picture_rows_as(const std::string& path, bool png, const CellRows& rows, int32_t scale,
                           const PictureText& text, std::string* error) {
    return write_file_as_made(
        path,
        [&](FileWriter* out, std::string* reason) {
            if (!png) return put_bmp_rows(out, rows, scale);
            const ByteSink to_file = [out](const uint8_t* data, size_t size) {
                return out->write(data, size);
            };
            return encode_png(rows, scale, text, to_file, reason);
        },
        error);
}

bool write_picture_file_as(const std::string& path, bool png, const ImageInfo& info, const uint8_t* bits,
                           const PictureText& text, std::string* error) {
    if (!png) return write_bmp_file(path, info, bits, error);
    std::string reason;
    const std::vector<uint8_t> bytes = png_file_bytes(info, bits, text, &reason);
    if (bytes.empty()) {
        if (error) *error = "Cannot write " + vexilant::shown_name(path) + ": " + reason;
        return false;
    }
    return write_file_bytes(path, bytes, error);
}
