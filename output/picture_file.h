// The picture's file forms: BMP as exported by default, PNG when the name asks for it.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/cell_picture.h"
#include "output/cell_rows.h"
#include "output/picture_text.h"

using vexilant::ImageInfo;
using vexilant::RgbValue;

// Takes the next bytes of a file; false when they cannot be taken (the encoding then stops).
using ByteSink = std::function<bool(const uint8_t* data, size_t size)>;

// The PNG of the picture blown up by scale (>= 1, each pixel scale x scale), handed to sink as it
// is made: its two colours as the palette (1 bit per pixel, top row first), sRGB, and the tEXt
// chunks Software, Rule, Generations, Size and Mirror of text. The rows are read a band at a time.
// False, with *error the reason, when the encoder fails or the sink refuses.
bool encode_png(const CellRows& rows, int32_t scale, const PictureText& text, const ByteSink& sink,
                std::string* error);

// The PNG of a picture held whole, with the same pixels and the same two-colour palette, as
// encode_png makes it. Empty, with *error set, when the encoder fails.
std::vector<uint8_t> png_file_bytes(const ImageInfo& info, const uint8_t* bits, const PictureText& text,
                                    std::string* error);

// Writes the picture to path as PNG when png, else as BMP, whatever the name, through the shared
// all-or-nothing writer. On failure false with *error naming the path and the reason.
bool write_picture_file_as(const std::string& path, bool png, const ImageInfo& info, const uint8_t* bits,
                           const PictureText& text, std::string* error);

// Writes the picture blown up by scale to path as PNG when png, else as BMP (put_bmp_rows), whatever
// the name, a band of rows at a time through the shared writer (FileWriter): the whole picture is
// never in memory. On failure false with *error naming the path and the reason.
bool write_picture_rows_as(const std::string& path, bool png, const CellRows& rows, int32_t scale,
                           const PictureText& text, std::string* error);
