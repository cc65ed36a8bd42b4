// Pictures of many colours (the rule atlas, the window as shown) and their PNG and BMP files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/app_state.h"

// width x height words, top row first, 0x00RRGGBB: the layout of a canvas word.
struct RgbPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::unique_ptr<uint32_t[]> pixels;
};

// Makes picture width x height, every pixel fill. False (picture left empty) when memory is short.
bool alloc_rgb_picture(RgbPicture* picture, int32_t width, int32_t height, RgbValue fill);

// Up to 256 distinct colours of the picture in order of first appearance, and each pixel's index
// among them (width * height bytes). False, with both emptied, when it has more colours.
bool index_rgb_colors(const RgbPicture& picture, std::vector<RgbValue>* colors,
                      std::vector<uint8_t>* indexes);

// The PNG file: a colour-mapped PNG of 1, 2, 4 or 8 bits per pixel when at most 256 colours and
// allow_palette, else 8-bit RGB. Empty, with *error set, when the encoder fails.
std::vector<uint8_t> rgb_png_bytes(const RgbPicture& picture, bool allow_palette, std::string* error);

// The BMP file, bottom row first: 8 bits per pixel with the colour table when at most 256 colours,
// else 24 bits.
std::vector<uint8_t> rgb_bmp_bytes(const RgbPicture& picture);

// PNG for a name ending in ".png", else BMP, through the atomic file write. False with *error
// naming the path and the reason.
bool write_rgb_picture_file(const std::string& path, const RgbPicture& picture, bool allow_palette,
                            std::string* error);
