// The tEXt chunks and the image header of a PNG in memory, read with libpng's full reader.
// SPDX-License-Identifier: MIT
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Parses a PNG held in memory up to its image data and copies out header fields, palette size,
// sRGB flag and texts. libpng pulls its input through a callback that advances an offset over the
// byte vector. A libpng error gives a default result, with ok false.
struct PngHeaderAndText {
    bool ok = false;
    int bit_depth = 0;
    int color_type = 0;
    bool srgb = false;
    int palette_entries = 0;
    std::vector<std::pair<std::string, std::string>> texts;  // (keyword, text) in file order
};

inline PngHeaderAndText read_png_header_and_text(const std::vector<uint8_t>& png) {
    PngHeaderAndText read;
    struct Source {
        const std::vector<uint8_t>* bytes;
        size_t at;
    } source = {&png, 0};
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = reader ? png_create_info_struct(reader) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&reader, nullptr, nullptr);
        return read;
    }
    // png_error jumps back here; read may have changed since setjmp, so a new default value is
    // returned.
    if (setjmp(png_jmpbuf(reader)) != 0) {
        png_destroy_read_struct(&reader, &info, nullptr);
        return PngHeaderAndText{};
    }
    png_set_read_fn(reader, &source, [](png_structp p, png_bytep out, png_size_t length) {
        auto* from = static_cast<Source*>(png_get_io_ptr(p));
        // Truncated input ends here: of 10 bytes with 8 taken, a request for 8 gives 16 > 10, and
        // png_error does not return.
        if (from->at + length > from->bytes->size()) png_error(p, "short");
        std::memcpy(out, from->bytes->data() + from->at, length);
        from->at += length;
    });
    png_read_info(reader, info);
    png_textp texts = nullptr;
    const int count = png_get_text(reader, info, &texts, nullptr);
    // Copied into strings, since libpng frees its text array with info.
    for (int i = 0; i < count; ++i) read.texts.push_back({texts[i].key, texts[i].text});
    read.bit_depth = png_get_bit_depth(reader, info);
    read.color_type = png_get_color_type(reader, info);
    read.srgb = png_get_valid(reader, info, PNG_INFO_sRGB) != 0;
    png_colorp palette = nullptr;
    // Without a PLTE chunk palette_entries keeps its 0.
    png_get_PLTE(reader, info, &palette, &read.palette_entries);
    png_destroy_read_struct(&reader, &info, nullptr);
    read.ok = true;
    return read;
}
