// Pictures of any colours (the window as shown) and their RGB PNG file.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/cell_types.h"

using vexilant::RgbValue;

// width x height words, top row first, 0x00RRGGBB: the layout of a canvas word.
struct RgbPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::unique_ptr<uint32_t[]> pixels;
};

// Makes picture width x height, every pixel fill. False (picture left empty) when memory is short.
bool alloc_rgb_picture(RgbPicture* picture, int32_t width, int32_t height, RgbValue fill);

// The PNG file, 8 bits per channel RGB. Empty, with *error set, when the encoder fails.
std::vector<uint8_t> rgb_png_bytes(const RgbPicture& picture, std::string* error);
