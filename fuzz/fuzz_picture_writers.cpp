// libFuzzer target: the BMP and PNG writers with random sizes, palettes and pixels, read back
// through libpng and through the file writer in a scratch folder.
// SPDX-License-Identifier: MIT
#include <png.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "display/cell_image.h"
#include "engine/cell_picture.h"
#include "fuzz/fuzz_support.h"
#include "output/bmp_file.h"
#include "output/output_forms.h"
#include "output/picture_file.h"
#include "tests/support/file_bytes.h"

using namespace vexilant;

namespace {

// Reads four bytes, lowest first: 3E 00 00 00 gives 62. Only the top byte needs the cast, because
// a value of 128 or more shifted left by 24 does not fit a signed int.
uint32_t read_u32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The PNG's pixels as 0x00RRGGBB, top row first, or empty when libpng cannot read it.
std::vector<uint32_t> decoded_png(const std::vector<uint8_t>& file, int32_t width, int32_t height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng's simplified reader wants the struct zeroed and its version set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    // Set after the header is read, which fills in the file's own format; libpng then converts to
    // three bytes a pixel. PNG_IMAGE_SIZE depends on this choice, so the buffer is sized
    // afterwards.
    image.format = PNG_FORMAT_RGB;
    if (static_cast<int32_t>(image.width) != width || static_cast<int32_t>(image.height) != height) {
        // Leaving before png_image_finish_read, which releases the reader's state itself, means
        // releasing it here.
        png_image_free(&image);
        return {};
    }
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, so pixel i starts at byte 3 * i.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(rgb[3 * i]) << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
    return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    make_fuzz_scratch_folder("writers");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes input = {data, size};
    const int32_t width = input.in_range(1, 300);
    const int32_t height = input.in_range(1, 300);
    // The mask leaves 0x00RRGGBB, the form decoded_png returns, so the colours compare directly.
    // The two declarators are evaluated in order: color0 takes its bytes first.
    const RgbValue color0 = input.u32() & 0xFFFFFF, color1 = input.u32() & 0xFFFFFF;
    reset_app_state();
    if (!init_cell_image(width, height, color0, color1)) std::abort();
    const int32_t stride = image_stride(width);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) app.image_bits[y * stride + x] = input.byte() & 1;

    const std::vector<uint8_t> bmp = bmp_file_bytes(*app.image_info, app.image_bits);
    // Checked before the reads below, which index the header bytes directly.
    if (bmp.size() != static_cast<size_t>(BMP_PIXEL_OFFSET + image_bytes(width, height))) std::abort();
    if (bmp[0] != 'B' || bmp[1] != 'M' || read_u32(&bmp[2]) != bmp.size() || read_u32(&bmp[10]) != 62)
        std::abort();
    // Covers whole rows, with any bytes between width and stride, in the picture's own bottom-up
    // order.
    if (std::memcmp(&bmp[62], app.image_bits, bmp.size() - 62) != 0) std::abort();

    std::string error;
    const std::vector<uint8_t> png =
        png_file_bytes(*app.image_info, app.image_bits,
                       picture_text(app.rule_table, static_cast<uint64_t>(app.generation_total),
                                    app.grid_size, app.mirror_mode),
                       &error);
    if (png.empty()) std::abort();
    const std::vector<uint32_t> pixels = decoded_png(png, width, height);
    if (pixels.empty()) std::abort();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The picture is bottom-up, the PNG top row first.
            const uint8_t cell = app.image_bits[(height - 1 - y) * stride + x];
            // The pixels are packed by width, the cells by stride. With height 3, PNG row 0 is
            // compared with picture row 2.
            if (pixels[static_cast<size_t>(y) * width + x] != (cell ? color1 : color0)) std::abort();
        }

    // Through the file writer: the name picks the form, the file holds exactly those bytes.
    for (const char* name : {"/picture.bmp", "/picture.PNG"}) {
        const std::string path = fuzz_scratch_folder + name;
        OutputForm form = OutputForm::Bmp;
        // A true result is a refusal. The upper-case extension goes through the same decision as
        // the lower-case one.
        if (decide_output_form(path, nullptr, OutputUse::Picture, true, &form)) std::abort();
        if (!write_picture_file_as(path, form == OutputForm::Png, *app.image_info, app.image_bits,
                                   picture_text(app.rule_table, static_cast<uint64_t>(app.generation_total),
                                                app.grid_size, app.mirror_mode),
                                   &error))
            std::abort();
        // The PNG can match byte for byte because the picture and the text's arguments are
        // unchanged since png was made.
        if (read_file(path) != (form == OutputForm::Png ? png : bmp)) std::abort();
    }
    reset_app_state();
    return 0;
}
