// The picture's file forms: BMP as exported by default, PNG when the name asks for it.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cell_picture.h"

using vexilant::ImageInfo;
using vexilant::RgbValue;

// The PNG text chunks: what made the picture and which rule, generation, size and mirror mode.
struct PictureText {
    std::string software;     // "Vexilant 0.20"
    std::string rule;         // the block sums of the rule table, "12359"
    std::string generations;  // the generation shown, "63"
    std::string size;         // "127 x 127"
    std::string mirror;       // "on" or "off"
};

// The text of a picture of an N x N grid of this rule and boundary at this generation.
PictureText picture_text(const uint8_t* rule_table, uint64_t generation, int32_t grid_size, bool mirror);

// A PNG with the same pixels and the same two-colour palette (1 bit per pixel, top row first) and
// the tEXt chunks Software, Rule, Generations, Size and Mirror of text. Empty, with *error set,
// when the encoder fails.
std::vector<uint8_t> png_file_bytes(const ImageInfo& info, const uint8_t* bits, const PictureText& text,
                                    std::string* error);

// Writes the picture to path as PNG when png, else as BMP, whatever the name, through the shared
// all-or-nothing writer. On failure false with *error naming the path and the reason.
bool write_picture_file_as(const std::string& path, bool png, const ImageInfo& info, const uint8_t* bits,
                           const PictureText& text, std::string* error);
