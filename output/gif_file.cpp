// The animated GIF encoder over giflib: screen, palette, loop extension, frames of changed rectangles.
// SPDX-License-Identifier: MIT
#include "output/gif_file.h"

#include <gif_lib.h>

#include <cstdlib>
#include <cstring>

#include "engine/cell_picture.h"

using namespace vexilant;

namespace {

// giflib's output function. A refused growth writes nothing, which giflib reports as a failed write.
int append_to_bytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* animation = static_cast<GifAnimation*>(gif->UserData);
    const size_t count = length > 0 ? static_cast<size_t>(length) : 0;
    if (animation->capacity - animation->size < count) {
        const size_t wanted = animation->size + count;
        size_t capacity = animation->capacity < 65536 ? 65536 : animation->capacity;
        while (capacity < wanted) capacity += capacity / 2;
        void* grown = std::realloc(animation->bytes, capacity);
        if (grown == nullptr) {
            animation->out_of_memory = true;
            return 0;
        }
        animation->bytes = static_cast<uint8_t*>(grown);
        animation->capacity = capacity;
    }
    if (count > 0) std::memcpy(animation->bytes + animation->size, data, count);
    animation->size += count;
    return length;
}

bool gif_failed(GifAnimation* animation, int code, std::string* error) {
    if (error) {
        const char* text = GifErrorString(code);
        if (animation->out_of_memory)
            *error = "not enough memory to hold the animation after " +
                     std::to_string(animation->frame_count) + " frames (" +
                     std::to_string(animation->size / (1024 * 1024)) + " MiB of GIF so far)";
        else
            *error = std::string("GIF encoding failed: ") + (text ? text : "unknown error");
    }
    gif_abandon(animation);
    return false;
}

// The smallest rectangle holding every pixel that differs between the two frames; false when none.
bool changed_rectangle(const uint8_t* before, const uint8_t* after, int32_t width, int32_t height,
                       int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    int32_t first_row = 0;
    const size_t row_bytes = static_cast<size_t>(width);
    while (first_row < height &&
           std::memcmp(before + first_row * row_bytes, after + first_row * row_bytes, row_bytes) == 0)
        ++first_row;
    if (first_row == height) return false;
    int32_t last_row = height - 1;
    while (std::memcmp(before + last_row * row_bytes, after + last_row * row_bytes, row_bytes) == 0)
        --last_row;
    int32_t low = width, high = -1;
    for (int32_t y = first_row; y <= last_row; ++y) {
        const uint8_t* a = before + y * row_bytes;
        const uint8_t* b = after + y * row_bytes;
        int32_t x = 0;
        while (x < low && a[x] == b[x]) ++x;
        if (x < low) low = x;
        x = width - 1;
        while (x > high && a[x] == b[x]) --x;
        if (x > high) high = x;
    }
    *left = low;
    *top = first_row;
    *right = high + 1;
    *bottom = last_row + 1;
    return true;
}

}  // namespace

bool gif_begin(GifAnimation* animation, int32_t width, int32_t height, uint32_t color0, uint32_t color1,
               int32_t delay_ms, std::string* error) {
    const uint32_t colors[2] = {color0, color1};
    return gif_begin_palette(animation, width, height, colors, 2, delay_ms, error);
}

bool gif_begin_palette(GifAnimation* animation, int32_t width, int32_t height, const uint32_t* colors,
                       int32_t count, int32_t delay_ms, std::string* error) {
    gif_abandon(animation);
    animation->width = width;
    animation->height = height;
    animation->delay_cs = (delay_ms + 5) / 10;
    animation->previous.clear();
    animation->line.assign(static_cast<size_t>(width), 0);
    animation->frame_count = 0;

    int code = 0;
    animation->gif = EGifOpen(animation, append_to_bytes, &code);
    if (animation->gif == nullptr) return gif_failed(animation, code, error);
    GifFileType* gif = animation->gif;
    EGifSetGifVersion(gif, true);  // GIF89a: frame delays and the loop extension

    GifColorType entries[256];
    for (int32_t i = 0; i < count && i < 256; ++i)
        entries[i] = {static_cast<GifByteType>(colors[i] >> 16), static_cast<GifByteType>(colors[i] >> 8),
                      static_cast<GifByteType>(colors[i])};
    // giflib takes a power of two from 2 to 256 entries; anything else makes no palette.
    ColorMapObject* palette = count >= 2 && count <= 256 ? GifMakeMapObject(count, entries) : nullptr;
    if (palette == nullptr) return gif_failed(animation, E_GIF_ERR_NOT_ENOUGH_MEM, error);
    const int put = EGifPutScreenDesc(gif, width, height, palette->BitsPerPixel, 0, palette);
    GifFreeMapObject(palette);
    if (put == GIF_ERROR) return gif_failed(animation, gif->Error, error);

    // NETSCAPE2.0 with a loop count of 0: repeat forever. It must come before the first image.
    static const GifByteType application[11] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop_forever[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, sizeof application, application) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, sizeof loop_forever, loop_forever) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif) == GIF_ERROR)
        return gif_failed(animation, gif->Error, error);
    return true;
}

bool gif_add_frame(GifAnimation* animation, const ImageInfo& info, const uint8_t* bits, std::string* error) {
    GifFileType* gif = animation->gif;
    const int32_t width = animation->width;
    const int32_t height = animation->height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    const int32_t stride = image_stride(info.bi_width);

    // The frame top row first, as GIF stores it.
    std::vector<uint8_t> frame(count);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(frame.data() + static_cast<size_t>(y) * width,
                    bits + static_cast<size_t>(height - 1 - y) * stride, static_cast<size_t>(width));

    int32_t left = 0, top = 0, right = width, bottom = height;
    if (!animation->previous.empty() && !changed_rectangle(animation->previous.data(), frame.data(), width,
                                                           height, &left, &top, &right, &bottom)) {
        // Every frame keeps its place and delay in the animation, so an unchanged one is a
        // single unchanged pixel.
        right = 1;
        bottom = 1;
    }

    GraphicsControlBlock control;
    control.DisposalMode = DISPOSE_DO_NOT;  // the next frame is drawn over this one
    control.UserInputFlag = false;
    control.DelayTime = animation->delay_cs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t extension_size = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extension_size), extension) ==
            GIF_ERROR ||
        EGifPutImageDesc(gif, left, top, right - left, bottom - top, false, nullptr) == GIF_ERROR)
        return gif_failed(animation, gif->Error, error);
    for (int32_t y = top; y < bottom; ++y) {
        std::memcpy(animation->line.data(), frame.data() + static_cast<size_t>(y) * width + left,
                    static_cast<size_t>(right - left));
        if (EGifPutLine(gif, animation->line.data(), right - left) == GIF_ERROR)
            return gif_failed(animation, gif->Error, error);
    }
    animation->previous.swap(frame);
    ++animation->frame_count;
    return true;
}

bool gif_finish(GifAnimation* animation, std::string* error) {
    int code = 0;
    GifFileType* gif = animation->gif;
    animation->gif = nullptr;
    if (gif == nullptr) return gif_failed(animation, E_GIF_ERR_NOT_WRITEABLE, error);
    if (EGifCloseFile(gif, &code) == GIF_ERROR) return gif_failed(animation, code, error);
    return true;
}

void gif_abandon(GifAnimation* animation) {
    if (animation->gif != nullptr) {
        int code = 0;
        EGifCloseFile(animation->gif, &code);
        animation->gif = nullptr;
    }
    std::free(animation->bytes);
    animation->bytes = nullptr;
    animation->size = 0;
    animation->capacity = 0;
    animation->out_of_memory = false;
    animation->previous.clear();
    animation->frame_count = 0;
}

std::vector<uint8_t> gif_picture_bytes(const ImageInfo& info, const uint8_t* bits, std::string* error) {
    GifAnimation animation;
    std::vector<uint8_t> bytes;
    if (gif_begin(&animation, info.bi_width, info.bi_height, info.palette[0], info.palette[1], 0, error) &&
        gif_add_frame(&animation, info, bits, error) && gif_finish(&animation, error))
        bytes.assign(animation.bytes, animation.bytes + animation.size);
    gif_abandon(&animation);
    return bytes;
}
