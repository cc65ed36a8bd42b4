// PNG encoding of the cell picture with libpng, its text chunks, and the choice of file form.
// SPDX-License-Identifier: MIT
#include "output/picture_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/cell_picture.h"
#include "engine/quoted_text.h"
#include "engine/rule_notation.h"
#include "output/bmp_file.h"
#include "output/file_write.h"

using namespace vexilant;

namespace {

// Where libpng's output goes: appended to the vector.
void append_to_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void flush_nothing(png_structp) {}

// libpng reports a failure through this, then longjmps back to png_file_bytes.
void keep_error_message(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = std::string("PNG encoding failed: ") + message;
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

}  // namespace

PictureText picture_text(const uint8_t* rule_table, uint64_t generation, int32_t grid_size, bool mirror) {
    PictureText text;
    text.software = "Vexilant " VEXILANT_VERSION;
    text.rule = vexilant::rule_digits(rule_table);
    text.generations = std::to_string(generation);
    text.size = std::to_string(grid_size) + " x " + std::to_string(grid_size);
    text.mirror = mirror ? "on" : "off";
    return text;
}

// Written with libpng's full interface, which the text chunks need; the image itself is what its
// simplified writer made before: a two-entry palette, 1 bit per pixel, sRGB, top row first.
std::vector<uint8_t> png_file_bytes(const ImageInfo& info, const uint8_t* bits, const PictureText& notes,
                                    std::string* error) {
    // Everything the error return needs is made before setjmp, so the longjmp skips no destructor.
    std::vector<uint8_t> bytes;
    std::string message = "PNG encoding failed";
    const png_uint_32 width = static_cast<png_uint_32>(info.bi_width);
    const png_uint_32 height = static_cast<png_uint_32>(info.bi_height);
    const size_t stride = static_cast<size_t>(image_stride(info.bi_width));
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(bits + (height - 1 - y) * stride);  // bottom-up rows, top row first
    png_color palette[2];
    for (int i = 0; i < 2; ++i) {
        palette[i].red = static_cast<png_byte>(info.palette[i] >> 16);
        palette[i].green = static_cast<png_byte>(info.palette[i] >> 8);
        palette[i].blue = static_cast<png_byte>(info.palette[i]);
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
        return {};
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &png_info);
        if (error) *error = message;
        return {};
    }
    png_set_write_fn(png, &bytes, append_to_bytes, flush_nothing);
    png_set_IHDR(png, png_info, width, height, 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(png, png_info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_PLTE(png, png_info, palette, 2);
    png_set_text(png, png_info, texts, 5);
    png_write_info(png, png_info);
    png_set_packing(png);  // the picture's bytes 0 and 1 become one bit each
    png_write_image(png, rows.data());
    png_write_end(png, png_info);
    png_destroy_write_struct(&png, &png_info);
    return bytes;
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
