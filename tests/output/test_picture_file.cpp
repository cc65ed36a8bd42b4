// PNG form of the picture: the same pixels and two-colour palette; the choice of form by name.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/app_state.h"
#include "display/cell_image.h"
#include "engine/cell_picture.h"
#include "engine/image_expansion.h"
#include "output/picture_file.h"
#include "support/file_bytes.h"
#include "support/octant_fixture.h"
#include "support/png_text.h"

using namespace vexilant;

namespace {

// Result of decode_png. With ok false the other fields may be only partly filled, so callers check
// ok first.
struct DecodedPng {
    bool ok = false;
    uint32_t width = 0, height = 0, colormap_entries = 0;
    std::vector<uint8_t> rgb;  // top row first
};

// Decodes in two steps with libpng's simplified API: the begin call reads the header and fills in
// width, height and colormap_entries, the finish call writes the pixels.
DecodedPng decode_png(const std::vector<uint8_t>& bytes) {
    DecodedPng out;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // Bytes that are no readable PNG give back the untouched result, ok still false and rgb empty.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
    out.width = image.width;
    out.height = image.height;
    out.colormap_entries = image.colormap_entries;
    // Set before the buffer is sized, because PNG_IMAGE_SIZE works from the format: 9 x 9 pixels
    // in RGB take 243 bytes. libpng turns palette indexes into colours here, so rgb holds no
    // indexes.
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    // Row stride 0 means tightly packed rows, top row first.
    out.ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    return out;
}

// A 9 x 9 picture with an asymmetric mark in memory row 0 (the bottom row on screen), so that a
// flipped or shifted PNG shows.
void make_picture(RgbValue color0, RgbValue color1) {
    // The picture is left in the shared app state, so it starts from a reset and each test resets
    // again when done.
    reset_app_state();
    ASSERT_TRUE(init_cell_image(9, 9, color0, color1));
    OwnedOctant cells = make_octant(9);
    cells.get()[4] = 1;
    expand_octant(app.image_bits, cells.get(), 9);
    // Set after expand_octant, which writes the same image bits.
    app.image_bits[0] = 1;  // memory row 0, column 0: bottom-left on screen
}

}  // namespace

TEST(PictureFile, PngHoldsThePixelsTopRowFirstWithTwoColours) {
    make_picture(0x102030, 0xF0E0D0);
    std::string error;
    const std::vector<uint8_t> png =
        png_file_bytes(*app.image_info, app.image_bits,
                       picture_text(app.rule_table, static_cast<uint64_t>(app.generation_total),
                                    app.grid_size, app.mirror_mode),
                       &error);
    ASSERT_FALSE(png.empty()) << error;
    const DecodedPng decoded = decode_png(png);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, 9u);
    EXPECT_EQ(decoded.height, 9u);
    EXPECT_EQ(decoded.colormap_entries, 2u);  // a palette image of two entries
    // y counts from the top of the screen while memory starts at the bottom, hence row 8 - y. At x
    // = 0, y = 8 this reads image_bits[0], the mark, against rgb offset (8 * 9 + 0) * 3 = 216.
    // Memory rows step by image_stride, decoded rows by exactly 9 pixels.
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 9; ++x) {
            const uint8_t index = app.image_bits[(8 - y) * image_stride(9) + x];
            const RgbValue expected = app.image_info->palette[index];
            const uint8_t* p = &decoded.rgb[(y * 9 + x) * 3];
            EXPECT_EQ(pack_rgb(p[0], p[1], p[2]), expected) << x << "," << y;
        }
    reset_app_state();
}

// The tEXt chunks read back with libpng's full reader, and the image's own chunks as before.
TEST(PictureFile, PngCarriesSoftwareRuleGenerationsSizeAndMirrorAsText) {
    make_picture(0x000000, 0xFFFFFF);
    // These fields are set after make_picture, whose reset would otherwise undo them.
    app.grid_size = 9;
    // The text lists the indexes whose entry is 1, here 1, 3, 5, 7 and 9, giving "13579".
    const uint8_t rule[10] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    std::memcpy(app.rule_table, rule, sizeof rule);
    app.mirror_mode = true;
    app.generation_total = 1234.0;
    std::string error;
    const std::vector<uint8_t> png =
        png_file_bytes(*app.image_info, app.image_bits,
                       picture_text(app.rule_table, static_cast<uint64_t>(app.generation_total),
                                    app.grid_size, app.mirror_mode),
                       &error);
    ASSERT_FALSE(png.empty()) << error;

    const PngHeaderAndText read = read_png_header_and_text(png);
    ASSERT_TRUE(read.ok) << "libpng could not read the PNG";
    // One bit per pixel is enough for two palette entries.
    EXPECT_EQ(read.bit_depth, 1);
    EXPECT_EQ(read.color_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_TRUE(read.srgb);
    EXPECT_EQ(read.palette_entries, 2);
    // Compared as a whole vector, so a missing, extra or reordered text chunk fails too.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Software", "Vexilant " VEXILANT_VERSION},
        {"Rule", "13579"},
        {"Generations", "1234"},
        {"Size", "9 x 9"},
        {"Mirror", "on"}};
    EXPECT_EQ(read.texts, expected);
    reset_app_state();
}

// The form comes from the flag handed to write_picture_file_as; the file's first bytes must agree
// with it.
TEST(PictureFile, FormAsAsked) {
    make_picture(0x000000, 0xFFFFFF);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vexilant-picture-test";
    std::filesystem::create_directories(folder);
    std::string error;
    // The first element spells out std::pair so that the list's type can be deduced; the others
    // follow it.
    for (const auto& [name, png] :
         {std::pair{"p.PNG", true}, {"p.bmp", false}, {"p.bmp.png", true}, {"p", false}}) {
        const std::string path = (folder / name).string();
        ASSERT_TRUE(
            write_picture_file_as(path, png, *app.image_info, app.image_bits,
                                  picture_text(app.rule_table, static_cast<uint64_t>(app.generation_total),
                                               app.grid_size, app.mirror_mode),
                                  &error))
            << error;
        const std::vector<uint8_t> bytes = read_file(path);
        // Stops the test before memcmp could read past the end of a short file.
        ASSERT_GE(bytes.size(), 8u);
        if (png)
            EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG", 4), 0) << name;
        else
            EXPECT_EQ(std::memcmp(bytes.data(), "BM", 2), 0) << name;
    }
    std::filesystem::remove_all(folder);
    reset_app_state();
}
