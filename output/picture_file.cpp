// PNG encoding of the cell picture with libpng's simplified writer, and the choice of file form.
#include "output/picture_file.h"

#include <png.h>

#include <cstring>

#include "display/cell_image.h"
#include "output/bmp_file.h"

std::vector<uint8_t> png_file_bytes(const ImageInfo& info, const uint8_t* bits, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(info.bi_width);
    image.height = static_cast<png_uint_32>(info.bi_height);
    image.format = PNG_FORMAT_RGB_COLORMAP;  // a two-entry palette: libpng writes 1 bit per pixel
    image.colormap_entries = 2;
    const uint8_t colormap[6] = {
        static_cast<uint8_t>(info.palette[0] >> 16), static_cast<uint8_t>(info.palette[0] >> 8),
        static_cast<uint8_t>(info.palette[0]),       static_cast<uint8_t>(info.palette[1] >> 16),
        static_cast<uint8_t>(info.palette[1] >> 8),  static_cast<uint8_t>(info.palette[1])};
    // A negative stride reads the bottom-up rows from the last one, so the PNG is top row first.
    const png_int_32 row_stride = -static_cast<png_int_32>(image_stride(info.bi_width));

    // Cell pictures compress well; a buffer of a quarter of the pixels is nearly always enough, and
    // libpng tells the exact size when it is not.
    std::vector<uint8_t> bytes(static_cast<size_t>(dib_pixel_bytes(info) / 4 + 65536));
    for (int attempt = 0; attempt < 2; ++attempt) {
        png_alloc_size_t size = bytes.size();
        if (png_image_write_to_memory(&image, bytes.data(), &size, 0, bits, row_stride, colormap)) {
            bytes.resize(size);
            return bytes;
        }
        if (size <= bytes.size()) break;  // a real failure, not a short buffer
        bytes.resize(size);
        image.opaque = nullptr;
        image.warning_or_error = 0;
    }
    if (error) *error = std::string("PNG encoding failed: ") + image.message;
    png_image_free(&image);
    return {};
}

bool names_png_file(const std::string& path) {
    if (path.size() < 4) return false;
    const std::string tail = path.substr(path.size() - 4);
    return tail[0] == '.' && (tail[1] | 0x20) == 'p' && (tail[2] | 0x20) == 'n' && (tail[3] | 0x20) == 'g';
}

bool write_picture_file(const std::string& path, const ImageInfo& info, const uint8_t* bits,
                        std::string* error) {
    if (!names_png_file(path)) return write_bmp_file(path, info, bits, error);
    std::string reason;
    const std::vector<uint8_t> bytes = png_file_bytes(info, bits, &reason);
    if (bytes.empty()) {
        if (error) *error = "Cannot write " + path + ": " + reason;
        return false;
    }
    return write_file_atomically(path, bytes, error);
}
