// Encoding of many-coloured pictures: colour mapping, libpng's simplified writer, the BMP layout.
#include "output/rgb_picture.h"

#include <png.h>

#include <cstring>
#include <new>
#include <utility>

#include "output/bmp_file.h"
#include "output/picture_file.h"

namespace {

void put_u16(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

void put_u32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

size_t pixel_count(const RgbPicture& picture) {
    return static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
}

// libpng's simplified writer into memory, growing the buffer once when libpng says it was short.
std::vector<uint8_t> encode_png(png_image* image, const void* rows, png_int_32 stride, const void* colormap,
                                size_t first_guess, std::string* error) {
    std::vector<uint8_t> bytes(first_guess);
    for (int attempt = 0; attempt < 2; ++attempt) {
        png_alloc_size_t size = bytes.size();
        if (png_image_write_to_memory(image, bytes.data(), &size, 0, rows, stride, colormap)) {
            bytes.resize(size);
            return bytes;
        }
        if (size <= bytes.size()) break;  // a real failure, not a short buffer
        bytes.resize(size);
        image->opaque = nullptr;
        image->warning_or_error = 0;
    }
    if (error) *error = std::string("PNG encoding failed: ") + image->message;
    png_image_free(image);
    return {};
}

}  // namespace

bool alloc_rgb_picture(RgbPicture* picture, int32_t width, int32_t height, RgbValue fill) {
    picture->width = 0;
    picture->height = 0;
    picture->pixels.reset();
    if (width <= 0 || height <= 0) return false;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    uint32_t* pixels = new (std::nothrow) uint32_t[count];
    if (pixels == nullptr) return false;
    for (size_t i = 0; i < count; ++i) pixels[i] = fill;
    picture->pixels.reset(pixels);
    picture->width = width;
    picture->height = height;
    return true;
}

bool index_rgb_colors(const RgbPicture& picture, std::vector<RgbValue>* colors,
                      std::vector<uint8_t>* indexes) {
    colors->clear();
    const size_t count = pixel_count(picture);
    indexes->resize(count);
    uint8_t* out = indexes->data();
    // Pictures of cells come in long runs of one colour: the last colour found is tried first.
    RgbValue last = 0;
    uint8_t last_index = 0;
    bool have_last = false;
    for (size_t i = 0; i < count; ++i) {
        const RgbValue value = picture.pixels[i] & 0xFFFFFF;
        if (!have_last || value != last) {
            size_t k = 0;
            while (k < colors->size() && (*colors)[k] != value) ++k;
            if (k == colors->size()) {
                if (k == 256) {
                    indexes->clear();
                    return false;
                }
                colors->push_back(value);
            }
            last = value;
            last_index = static_cast<uint8_t>(k);
            have_last = true;
        }
        out[i] = last_index;
    }
    return true;
}

std::vector<uint8_t> rgb_png_bytes(const RgbPicture& picture, bool allow_palette, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    const size_t count = pixel_count(picture);

    std::vector<RgbValue> colors;
    std::vector<uint8_t> indexes;
    if (allow_palette && index_rgb_colors(picture, &colors, &indexes)) {
        image.format = PNG_FORMAT_RGB_COLORMAP;
        image.colormap_entries = static_cast<png_uint_32>(colors.size());
        std::vector<uint8_t> colormap(colors.size() * 3);
        for (size_t k = 0; k < colors.size(); ++k) {
            colormap[3 * k] = static_cast<uint8_t>(colors[k] >> 16);
            colormap[3 * k + 1] = static_cast<uint8_t>(colors[k] >> 8);
            colormap[3 * k + 2] = static_cast<uint8_t>(colors[k]);
        }
        return encode_png(&image, indexes.data(), picture.width, colormap.data(), count / 8 + 65536, error);
    }

    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb_bytes(count * 3);
    uint8_t* rgb = rgb_bytes.data();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t value = picture.pixels[i];
        rgb[3 * i] = static_cast<uint8_t>(value >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(value >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(value);
    }
    return encode_png(&image, rgb, picture.width * 3, nullptr, count + 65536, error);
}

std::vector<uint8_t> rgb_bmp_bytes(const RgbPicture& picture) {
    std::vector<RgbValue> colors;
    std::vector<uint8_t> indexes;
    const bool mapped = index_rgb_colors(picture, &colors, &indexes);
    const int32_t bits_per_pixel = mapped ? 8 : 24;
    const int64_t stride = (static_cast<int64_t>(picture.width) * (bits_per_pixel / 8) + 3) & ~int64_t{3};
    const int64_t table_bytes = mapped ? 4 * static_cast<int64_t>(colors.size()) : 0;
    const int64_t offset = BMP_FILE_HEADER_SIZE + 40 + table_bytes;
    const int64_t pixel_bytes = stride * picture.height;

    std::vector<uint8_t> bytes(static_cast<size_t>(offset + pixel_bytes));
    uint8_t* out = bytes.data();
    out[0] = 'B';
    out[1] = 'M';
    put_u32(out + 2, static_cast<uint32_t>(offset + pixel_bytes));
    put_u32(out + 10, static_cast<uint32_t>(offset));
    uint8_t* info = out + BMP_FILE_HEADER_SIZE;
    put_u32(info, 40);
    put_u32(info + 4, static_cast<uint32_t>(picture.width));
    put_u32(info + 8, static_cast<uint32_t>(picture.height));  // positive: bottom row first
    put_u16(info + 12, 1);
    put_u16(info + 14, static_cast<uint32_t>(bits_per_pixel));
    put_u32(info + 20, static_cast<uint32_t>(pixel_bytes));
    put_u32(info + 32, mapped ? static_cast<uint32_t>(colors.size()) : 0);
    for (size_t k = 0; k < colors.size(); ++k) put_u32(info + 40 + 4 * k, colors[k]);  // B, G, R, 0

    for (int32_t y = 0; y < picture.height; ++y) {
        uint8_t* row = out + offset + stride * (picture.height - 1 - y);
        const size_t first = static_cast<size_t>(y) * static_cast<size_t>(picture.width);
        if (mapped) {
            std::memcpy(row, indexes.data() + first, static_cast<size_t>(picture.width));
            continue;
        }
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint32_t value = picture.pixels[first + static_cast<size_t>(x)];
            row[3 * x] = static_cast<uint8_t>(value);
            row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
        }
    }
    return bytes;
}

bool write_rgb_picture_file(const std::string& path, const RgbPicture& picture, bool allow_palette,
                            std::string* error) {
    std::string reason;
    const std::vector<uint8_t> bytes =
        names_png_file(path) ? rgb_png_bytes(picture, allow_palette, &reason) : rgb_bmp_bytes(picture);
    if (bytes.empty()) {
        if (error) *error = "Cannot write " + path + ": " + reason;
        return false;
    }
    return write_file_atomically(path, bytes, error);
}
