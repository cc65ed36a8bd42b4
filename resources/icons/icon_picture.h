// The program's icon as a picture of cells: the default rule grown from the centre, and its file forms.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The icon's cells: 31 x 31, the default rule 12359 grown from the single live centre cell (dead
// surroundings) for 15 generations. A live cell holds the generation (1 to 15) in which the growth
// first reached it, a dead one 0; these are indexes into icon_palette.
constexpr int32_t ICON_CELLS = 31;
struct IconPicture {
    uint8_t index[ICON_CELLS][ICON_CELLS];  // [row from the top][column]
};

// Entry 0 is the background; 1 to 15 run from the centre's colour outwards. 0x00RRGGBB.
extern const uint32_t icon_palette[16];

// Grows the picture with the core's own generation step and octant expansion.
IconPicture grow_icon_picture();

// The picture at size x size pixels, nearest-neighbour: pixel x shows cell (2x + 1) * 31 / (2 size),
// the cell under the pixel's centre, so every size keeps the picture's eight symmetries.
std::vector<uint8_t> scale_icon_picture(const IconPicture& picture, int32_t size);

// An 8-bit palette PNG of the scaled picture; empty, with *error set, when the encoder fails.
std::vector<uint8_t> icon_png_bytes(const IconPicture& picture, int32_t size, std::string* error);

// An SVG of the picture: one background square, then one rectangle per run of equal cells in a
// row, stacked with the same run in the rows below into one taller rectangle.
std::string icon_svg_text(const IconPicture& picture);

// A 31 x 31, 4-bit, 16-colour BMP file of the picture (bottom-up rows padded to 4 bytes).
std::vector<uint8_t> icon_bmp_bytes(const IconPicture& picture);
