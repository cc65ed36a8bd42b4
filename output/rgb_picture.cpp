// The RGB PNG of a picture of canvas words, through libpng's simplified writer.
// SPDX-License-Identifier: MIT
#include "output/rgb_picture.h"

#include <png.h>

#include <cstring>
#include <new>

// The picture is emptied first and its fields are set only after the allocation succeeds, so each
// false return leaves it empty, with sides of 0.
bool alloc_rgb_picture(RgbPicture* picture, int32_t width, int32_t height, RgbValue fill) {
    *picture = RgbPicture{};
    if (width <= 0 || height <= 0) return false;
    // Widened before multiplying, so the product is not formed in 32 bits.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    uint32_t* pixels = new (std::nothrow) uint32_t[count];
    if (pixels == nullptr) return false;
    for (size_t i = 0; i < count; ++i) pixels[i] = fill;
    picture->pixels.reset(pixels);
    picture->width = width;
    picture->height = height;
    return true;
}

std::vector<uint8_t> rgb_png_bytes(const RgbPicture& picture, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    // Three bytes per pixel with no row padding, which is why the stride passed to libpng is width
    // * 3.
    std::vector<uint8_t> rgb(count * 3);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t value = picture.pixels[i];
        rgb[3 * i] = static_cast<uint8_t>(value >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(value >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(value);
    }
    // Screens compress well; libpng tells the exact size when the first guess is short.
    std::vector<uint8_t> bytes(count + 65536);
    // The first try uses the guessed buffer; if that is short, the second uses the size libpng
    // reported.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Goes in as the buffer's capacity and comes back as the bytes written or, when the buffer
        // is too short, the bytes needed.
        png_alloc_size_t size = bytes.size();
        if (png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), picture.width * 3,
                                      nullptr)) {
            // Cuts off the unused tail of the guess.
            bytes.resize(size);
            return bytes;
        }
        if (size <= bytes.size()) break;  // a real failure, not a short buffer
        bytes.resize(size);
        // The same image structure serves the second try, so what the first left in it is cleared.
        image.opaque = nullptr;
        image.warning_or_error = 0;
    }
    if (error) *error = std::string("PNG encoding failed: ") + image.message;
    png_image_free(&image);
    return {};
}
