// The icon's cells grown by the core, scaled to pixel sizes, and written as PNG, SVG and BMP bytes.
// SPDX-License-Identifier: MIT
#include "resources/icons/icon_picture.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "engine/cell_picture.h"
#include "engine/generation_step.h"
#include "engine/image_expansion.h"
#include "engine/octant_store.h"
#include "output/bmp_file.h"

using namespace vexilant;

// Grows the icon once as a 31 x 31 grid of palette indexes, then encodes that grid as PNG, SVG or
// BMP bytes in memory. The growth comes first, since each encoder takes the finished grid and
// changes nothing in it. The PNG path resamples the grid to the asked size, while SVG and BMP work
// on the cells themselves. All three take their colours from this one table, so an index means the
// same colour in each format. Indexes have to stay within 0 to 15: they address 16 entries here
// and fill four bits in the BMP.
const uint32_t icon_palette[16] = {
    0x10122A, 0xFFFFFF, 0xFFF4A0, 0xFFE640, 0xFFC800, 0xFFA000, 0xFF7800, 0xF05010,
    0xE02828, 0xC81050, 0xA01078, 0x7818A0, 0x5028C0, 0x3048D8, 0x2078E0, 0x20A8D0,
};

IconPicture grow_icon_picture() {
    constexpr int32_t n = ICON_CELLS;
    constexpr int32_t generations = n / 2;
    uint8_t rule_table[16] = {};
    for (int live_count : {1, 2, 3, 5, 9}) rule_table[live_count] = 1;

    // Starts all zero, which is also what the caller gets back when an octant cannot be allocated.
    IconPicture picture = {};
    uint8_t first[n][n] = {};  // generation in which a cell first came alive, 0 for never
    OctantBuffer cur = alloc_octant(n);
    OctantBuffer next = alloc_octant(n);
    std::vector<uint8_t> image(static_cast<size_t>(image_bytes(n, n)));
    if (cur == nullptr || next == nullptr) {
        free_octant(cur);
        free_octant(next);
        return picture;  // a 31-cell octant is a few hundred bytes: not reached in practice
    }
    cur[cell_index(0, 0)] = 1;
    // The centre counts as reached in generation 1, like the cells its first step reaches.
    first[n / 2][n / 2] = 1;
    for (int32_t generation = 1; generation <= generations; ++generation) {
        // The step reads cur and writes next; after the swap cur is the newest generation, and the
        // old buffer is overwritten by the following step.
        step_octant(next, cur, n, rule_table, false);
        std::swap(cur, next);
        expand_octant(image.data(), cur, n);
        // The expanded image is bottom-up with padded rows, so picture row 0 is read from image
        // row 30. A cell is stamped once, in the first generation that finds it live; the zero
        // test keeps later generations from replacing the stamp.
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x)
                if (image[static_cast<size_t>((n - 1 - y) * image_stride(n) + x)] != 0 && first[y][x] == 0)
                    first[y][x] = static_cast<uint8_t>(generation);
    }
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            // The image still holds generation 15 here. A cell that lived earlier but is dead now
            // gets 0 despite its stamp, while a live one has a stamp of 1 to 15, so it cannot be
            // mistaken for background.
            bool live = image[static_cast<size_t>((n - 1 - y) * image_stride(n) + x)] != 0;
            picture.index[y][x] = live ? first[y][x] : 0;
        }
    free_octant(cur);
    free_octant(next);
    return picture;
}

std::vector<uint8_t> scale_icon_picture(const IconPicture& picture, int32_t size) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size);
    for (int32_t y = 0; y < size; ++y) {
        // The numerator is odd and the denominator even, so a pixel centre never falls on a cell
        // border and rounding down stays symmetric. At size 16, pixels 7 and 8 give 465 / 32 = 14
        // and 527 / 32 = 16, equally far from centre cell 15, which is skipped. The last pixel
        // gives 961 / 32 = 30, still inside the grid.
        int32_t cell_y = (2 * y + 1) * ICON_CELLS / (2 * size);
        for (int32_t x = 0; x < size; ++x) {
            int32_t cell_x = (2 * x + 1) * ICON_CELLS / (2 * size);
            pixels[static_cast<size_t>(y) * size + x] = picture.index[cell_y][cell_x];
        }
    }
    return pixels;
}

std::vector<uint8_t> icon_png_bytes(const IconPicture& picture, int32_t size, std::string* error) {
    const std::vector<uint8_t> pixels = scale_icon_picture(picture, size);
    uint8_t colormap[16 * 3];
    // Splits each 0x00RRGGBB entry into the red, green, blue byte order of the colormap format:
    // 0xFFE640 becomes FF, E6, 40.
    for (int i = 0; i < 16; ++i) {
        colormap[3 * i] = static_cast<uint8_t>(icon_palette[i] >> 16);
        colormap[3 * i + 1] = static_cast<uint8_t>(icon_palette[i] >> 8);
        colormap[3 * i + 2] = static_cast<uint8_t>(icon_palette[i]);
    }
    png_image image;
    // libpng's simplified API needs the structure zeroed, with the version set, before its first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 16;
    std::vector<uint8_t> bytes;
    png_alloc_size_t length = 0;
    // The first call has no buffer and only reports the length needed; the second writes into a
    // buffer of that length and updates it to the bytes written. The row stride equals size
    // because pixels holds one byte per pixel without padding.
    if (png_image_write_to_memory(&image, nullptr, &length, 0, pixels.data(), size, colormap)) {
        bytes.resize(length);
        if (!png_image_write_to_memory(&image, bytes.data(), &length, 0, pixels.data(), size, colormap))
            bytes.clear();
        else
            bytes.resize(length);
    }
    // An empty vector is the failure signal for either call. The message is copied out before the
    // image is released.
    if (bytes.empty() && error != nullptr)
        *error = image.message[0] != '\0' ? image.message : "PNG encoder failed";
    png_image_free(&image);
    return bytes;
}

std::string icon_svg_text(const IconPicture& picture) {
    char line[160];
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"31\" height=\"31\" viewBox=\"0 0 31 31\""
        " shape-rendering=\"crispEdges\">\n";
    std::snprintf(line, sizeof line, "<rect width=\"31\" height=\"31\" fill=\"#%06x\"/>\n",
                  static_cast<unsigned>(icon_palette[0]));
    svg += line;
    bool used[ICON_CELLS][ICON_CELLS] = {};  // cells already inside a rectangle
    for (int32_t y = 0; y < ICON_CELLS; ++y) {
        for (int32_t x = 0; x < ICON_CELLS;) {
            // x is at the start of a run here, because the loop moves on by whole runs; widening
            // to the right therefore finds the full run.
            const uint8_t index = picture.index[y][x];
            int32_t width = 1;
            while (x + width < ICON_CELLS && picture.index[y][x + width] == index) ++width;
            // Background runs are covered by the square already drawn. Testing the first cell of
            // used is enough: rectangles only take in runs with identical ends, so a run is
            // covered entirely or not at all.
            if (index != 0 && !used[y][x]) {
                // The same run (same cells, and no longer on either side) in the rows below.
                auto same_run = [&](int32_t row) {
                    for (int32_t c = x; c < x + width; ++c)
                        if (picture.index[row][c] != index) return false;
                    // The picture's edge ends a run just as a different index does. Without these
                    // two tests a rectangle could take part of a wider run below, and the used
                    // test on its first cell would no longer hold.
                    bool open_left = x == 0 || picture.index[row][x - 1] != index;
                    bool open_right = x + width == ICON_CELLS || picture.index[row][x + width] != index;
                    return open_left && open_right;
                };
                int32_t height = 1;
                while (y + height < ICON_CELLS && same_run(y + height)) ++height;
                for (int32_t r = y; r < y + height; ++r)
                    for (int32_t c = x; c < x + width; ++c) used[r][c] = true;
                std::snprintf(line, sizeof line,
                              "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%06x\"/>\n", x, y,
                              width, height, static_cast<unsigned>(icon_palette[index]));
                svg += line;
            }
            x += width;
        }
    }
    svg += "</svg>\n";
    return svg;
}

namespace {

// Appends the lowest byte first, whatever the host's byte order: 2835 (0x0B13) in 4 bytes becomes
// 13 0B 00 00. bytes must be at most 4, as a shift by 32 is undefined.
void put_le(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> icon_bmp_bytes(const IconPicture& picture) {
    // 31 pixels of 4 bits are 124 bits; rounded up to whole 32-bit words that makes 16 bytes a row
    // and 496 for the picture.
    constexpr uint32_t row_bytes = ((ICON_CELLS * 4 + 31) / 32) * 4;
    constexpr uint32_t pixel_bytes = row_bytes * ICON_CELLS;
    // The pixels start after the file header, the 40-byte info header and 16 palette entries of 4
    // bytes.
    constexpr uint32_t offset = BMP_FILE_HEADER_SIZE + 40 + 16 * 4;
    std::vector<uint8_t> out(BMP_FILE_HEADER_SIZE);
    put_bmp_file_header(out.data(), offset + pixel_bytes, offset);
    // The info header's fields follow in their fixed order; a reader finds them by position, so
    // none can be moved or change its width.
    put_le(out, 40, 4);
    put_le(out, ICON_CELLS, 4);
    put_le(out, ICON_CELLS, 4);
    put_le(out, 1, 2);  // planes
    put_le(out, 4, 2);  // bits per pixel
    put_le(out, 0, 4);  // BI_RGB
    put_le(out, pixel_bytes, 4);
    put_le(out, 2835, 4);  // 72 dots per inch, in pixels per metre
    put_le(out, 2835, 4);
    put_le(out, 16, 4);
    put_le(out, 16, 4);
    for (uint32_t color : icon_palette) put_le(out, color, 4);  // blue, green, red, 0
    // A positive height in the header means the bottom row is stored first.
    for (int32_t y = ICON_CELLS - 1; y >= 0; --y) {
        uint8_t row[row_bytes] = {};
        // Two pixels share a byte, the left one in the high half. Column 30 goes to the high half
        // of byte 15, whose low half stays 0 as padding.
        for (int32_t x = 0; x < ICON_CELLS; ++x)
            row[x / 2] |= static_cast<uint8_t>(picture.index[y][x] << (x % 2 == 0 ? 4 : 0));
        out.insert(out.end(), row, row + row_bytes);
    }
    return out;
}
