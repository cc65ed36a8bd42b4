// The animated GIF encoder over giflib: screen, palette, loop extension, frames of changed rectangles.
// SPDX-License-Identifier: MIT
#include "output/gif_file.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/cell_picture.h"
#include "output/file_write.h"

using namespace vexilant;

namespace {

// giflib's output function. A refused growth, or a sink that takes nothing, writes nothing, which
// giflib reports as a failed write.
int append_to_bytes(GifFileType* gif, const GifByteType* data, int length) {
    // The pointer is the animation gif_begin_palette gave to EGifOpen, so the struct must stay at
    // one address until the encoder is closed.
    auto* animation = static_cast<GifAnimation*>(gif->UserData);
    const size_t count = length > 0 ? static_cast<size_t>(length) : 0;
    if (animation->sink) return animation->sink(data, count) ? length : 0;
    // size never exceeds capacity, so the subtraction cannot wrap, where a sum of size and count
    // might.
    if (animation->capacity - animation->size < count) {
        const size_t wanted = animation->size + count;
        // Growth starts at 64 KiB and adds half each time, so many small writes cost few
        // reallocations: with 65000 bytes held and 1000 more coming, 65536 is too small for 66000
        // and the next step, 98304, is taken.
        size_t capacity = animation->capacity < 65536 ? 65536 : animation->capacity;
        while (capacity < wanted) capacity += capacity / 2;
        // The result goes into its own variable because a refused realloc leaves the old block
        // alive; animation->bytes must still point to it for gif_abandon to free it.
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

// The shared way out of a failed step: it words the message, releases the animation and returns
// false, so a caller can return its result directly. The encoder is gone afterwards, and a new
// file has to start with gif_begin again.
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
    // Only after the message is built, since this resets the out_of_memory flag, the size and the
    // frame count that the message reads.
    gif_abandon(animation);
    return false;
}

// A picture held whole, top row first, read as rows.
RowReader rows_of(const std::vector<uint8_t>& picture, int32_t width) {
    // The picture is captured by reference, so the reader must not outlive the vector or be used
    // after the vector's contents are swapped away.
    return [&picture, width](int32_t first, int32_t count, uint8_t* out) {
        std::memcpy(out, picture.data() + static_cast<size_t>(first) * width,
                    static_cast<size_t>(count) * width);
    };
}

}  // namespace

bool gif_begin(GifAnimation* animation, int32_t width, int32_t height, uint32_t color0, uint32_t color1,
               int32_t delay_ms, std::string* error) {
    const uint32_t colors[2] = {color0, color1};
    return gif_begin_palette(animation, width, height, colors, 2, delay_ms, error);
}

bool gif_begin_palette(GifAnimation* animation, int32_t width, int32_t height, const uint32_t* colors,
                       int32_t count, int32_t delay_ms, std::string* error) {
    // Lets one GifAnimation be used again: whatever an earlier file left is released first. The
    // sink survives this, which is why it can be set before the call.
    gif_abandon(animation);
    animation->width = width;
    animation->height = height;
    // Rounds to the nearest hundredth, halves up: 24 ms gives 2, 25 ms gives 3, and less than 5 ms
    // gives 0.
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
    // The limit of 256 protects entries from a larger count, which is then turned down when the
    // palette is made.
    for (int32_t i = 0; i < count && i < 256; ++i)
        entries[i] = {static_cast<GifByteType>(colors[i] >> 16), static_cast<GifByteType>(colors[i] >> 8),
                      static_cast<GifByteType>(colors[i])};
    // giflib takes a power of two from 2 to 256 entries; anything else makes no palette.
    ColorMapObject* palette = count >= 2 && count <= 256 ? GifMakeMapObject(count, entries) : nullptr;
    if (palette == nullptr) return gif_failed(animation, E_GIF_ERR_NOT_ENOUGH_MEM, error);
    // giflib keeps its own copy of the palette, so ours is freed straight away, before the result
    // is looked at, and neither outcome leaks it.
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

// Works in three passes that hold only one band of each picture: down from the top to the first
// differing row, up from the bottom to the last one, then across the rows between for the
// outermost columns. The readers must therefore be able to deliver the same rows more than once
// and out of order.
bool changed_rectangle(const RowReader& before, const RowReader& after, int32_t width, int32_t height,
                       GifRect* changed) {
    const int32_t band = band_rows(width, height);
    const size_t row_bytes = static_cast<size_t>(width);
    std::vector<uint8_t> a(band * row_bytes), b(band * row_bytes);
    // Rows y of the band read from first: a row of each picture.
    int32_t band_first = -1, band_count = 0;
    auto read_band = [&](int32_t first, int32_t count) {
        before(first, count, a.data());
        after(first, count, b.data());
        band_first = first;
        band_count = count;
    };
    // Valid only for rows of the band read last.
    auto differs = [&](int32_t y) {
        return std::memcmp(&a[(y - band_first) * row_bytes], &b[(y - band_first) * row_bytes], row_bytes) !=
               0;
    };

    int32_t first_row = -1;
    for (int32_t start = 0; first_row < 0 && start < height; start += band) {
        read_band(start, std::min(band, height - start));
        for (int32_t y = start; first_row < 0 && y < start + band_count; ++y)
            if (differs(y)) first_row = y;
    }
    // Equal pictures leave *changed untouched, so the caller must look at the return value before
    // using it.
    if (first_row < 0) return false;
    int32_t last_row = -1;
    // Needs no lower limit: first_row is known to differ, so the search ends there at the latest.
    // With bands of 4, height 10 and first_row 3, it reads rows 6 to 9, then 3 to 5.
    for (int32_t end = height; last_row < 0; end -= band) {
        const int32_t start = std::max(first_row, end - band);
        read_band(start, end - start);
        for (int32_t y = end - 1; last_row < 0 && y >= start; --y)
            if (differs(y)) last_row = y;
    }
    // An empty range to begin with; first_row holds a difference, so both ends are set by the
    // first row looked at.
    int32_t low = width, high = -1;
    for (int32_t start = first_row; start <= last_row; start += band) {
        read_band(start, std::min(band, last_row + 1 - start));
        for (int32_t y = start; y < start + band_count; ++y) {
            const uint8_t* row_a = &a[(y - start) * row_bytes];
            const uint8_t* row_b = &b[(y - start) * row_bytes];
            // Each scan stops at the edge already found, since a difference further in cannot
            // widen the rectangle. If one row differs at columns 3 and 7, a later row differing
            // only at 5 is compared up to column 2 and down to column 8, and the stored columns
            // stay 3 to 7, with right as 8.
            int32_t x = 0;
            while (x < low && row_a[x] == row_b[x]) ++x;
            if (x < low) low = x;
            x = width - 1;
            while (x > high && row_a[x] == row_b[x]) --x;
            if (x > high) high = x;
        }
    }
    *changed = {low, first_row, high + 1, last_row + 1};
    return true;
}

GifRect gif_frame_part(const GifAnimation& animation, const GifRect* changed) {
    // The first frame has nothing beneath it, so it is stored whole whatever changed says.
    if (animation.frame_count == 0) return {0, 0, animation.width, animation.height};
    return changed != nullptr ? *changed : GifRect{0, 0, 1, 1};
}

bool gif_add_frame_rows(GifAnimation* animation, const RowReader& rows, int32_t scale, const GifRect& part,
                        std::string* error) {
    GifFileType* gif = animation->gif;
    const int32_t width = animation->width;
    const int32_t base_width = width / scale;
    const int32_t base_height = animation->height / scale;
    const int32_t band = band_rows(base_width, base_height);
    std::vector<uint8_t> base(static_cast<size_t>(band) * base_width), line(static_cast<size_t>(width));

    GraphicsControlBlock control;
    control.DisposalMode = DISPOSE_DO_NOT;  // the next frame is drawn over this one
    control.UserInputFlag = false;
    control.DelayTime = animation->delay_cs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t extension_size = EGifGCBToExtension(&control, extension);
    // The control block applies to the image that follows it, so it has to be written before the
    // image descriptor. The null colour map makes the frame use the global palette.
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extension_size), extension) ==
            GIF_ERROR ||
        EGifPutImageDesc(gif, part.left, part.top, part.right - part.left, part.bottom - part.top, false,
                         nullptr) == GIF_ERROR)
        return gif_failed(animation, gif->Error, error);
    // The base rows under the part, a band at a time; each blown up and cut to the part.
    const int32_t base_end = (part.bottom - 1) / scale + 1;
    // For scale 3 and a part of rows 4 to 6 (bottom 7), base rows 1 and 2 are read; they cover
    // output rows 3 to 8, and the inner loop's limits cut those to 4 to 6. The lines put must
    // number exactly bottom - top, as the descriptor has announced.
    for (int32_t first = part.top / scale; first < base_end; first += band) {
        const int32_t count = std::min(band, base_end - first);
        rows(first, count, base.data());
        for (int32_t y = std::max(part.top, first * scale);
             y < std::min(part.bottom, (first + count) * scale); ++y) {
            blow_up_row(base.data() + static_cast<size_t>(y / scale - first) * base_width, base_width, scale,
                        line.data());
            // giflib may change the row it is given.
            std::memcpy(animation->line.data(), line.data() + part.left,
                        static_cast<size_t>(part.right - part.left));
            if (EGifPutLine(gif, animation->line.data(), part.right - part.left) == GIF_ERROR)
                return gif_failed(animation, gif->Error, error);
        }
    }
    // Counted only once every line is in; from here on gif_frame_part stores changes instead of
    // the whole picture.
    ++animation->frame_count;
    return true;
}

bool gif_add_frame(GifAnimation* animation, const ImageInfo& info, const uint8_t* bits, std::string* error) {
    const int32_t width = animation->width;
    const int32_t height = animation->height;
    const int32_t stride = image_stride(info.bi_width);

    // The frame top row first, as GIF stores it.
    std::vector<uint8_t> frame(static_cast<size_t>(width) * static_cast<size_t>(height));
    // The bitmap is bottom-up, so output row 0 comes from its last row, height - 1; the stride may
    // be wider than the row copied.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(frame.data() + static_cast<size_t>(y) * width,
                    bits + static_cast<size_t>(height - 1 - y) * stride, static_cast<size_t>(width));
    GifRect changed;
    const bool any =
        !animation->previous.empty() && changed_rectangle(rows_of(animation->previous, width),
                                                          rows_of(frame, width), width, height, &changed);
    if (!gif_add_frame_rows(animation, rows_of(frame, width), 1,
                            gif_frame_part(*animation, any ? &changed : nullptr), error))
        return false;
    // Kept only after the frame was stored, so the next comparison is against what the file really
    // shows.
    animation->previous.swap(frame);
    return true;
}

bool gif_finish(GifAnimation* animation, std::string* error) {
    int code = 0;
    GifFileType* gif = animation->gif;
    // Cleared before closing because EGifCloseFile releases the encoder; gif_abandon, reached
    // through gif_failed, would otherwise close it a second time.
    animation->gif = nullptr;
    if (gif == nullptr) return gif_failed(animation, E_GIF_ERR_NOT_WRITEABLE, error);
    if (EGifCloseFile(gif, &code) == GIF_ERROR) return gif_failed(animation, code, error);
    return true;
}

void gif_abandon(GifAnimation* animation) {
    // Closing comes before the buffer is freed, as giflib may still write the file's end through
    // append_to_bytes. With every field reset afterwards, calling this again does nothing.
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

bool write_gif_picture_rows(const std::string& path, const CellRows& rows, std::string* error) {
    return write_file_as_made(
        path,
        [&](FileWriter* out, std::string* reason) {
            GifAnimation animation;
            // Set before gif_begin, which already writes the screen, palette and loop extension.
            animation.sink = [out](const uint8_t* data, size_t size) { return out->write(data, size); };
            // Stops at the first step that fails, leaving that step's message in reason; a false
            // result makes write_file_as_made give up the file.
            const bool encoded =
                gif_begin(&animation, rows.width, rows.height, rows.color0, rows.color1, 0, reason) &&
                gif_add_frame_rows(&animation, rows.read, 1, gif_frame_part(animation, nullptr), reason) &&
                gif_finish(&animation, reason);
            gif_abandon(&animation);
            return encoded;
        },
        error);
}
