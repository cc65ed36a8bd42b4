// Animated GIF of the cell picture's growth: a global two-colour palette, looping forever, each frame
// storing only the rectangle that changed since the frame before.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/cell_picture.h"
#include "output/cell_rows.h"

using vexilant::ImageInfo;
using vexilant::RgbValue;
struct GifFileType;

// Largest side a GIF can state: its screen and image sizes are 16-bit fields.
constexpr int64_t GIF_MAX_SIDE = 65535;
// Largest frame delay a GIF can state: 65535 hundredths of a second.
constexpr int64_t GIF_MAX_DELAY_MS = 655350;

struct GifAnimation {
    GifFileType* gif = nullptr;  // giflib's encoder, writing into bytes or to sink
    // Where the file goes as it is made, when set before gif_begin (a file being written): bytes
    // then stay empty. A false return stops the encoding.
    std::function<bool(const uint8_t* data, size_t size)> sink;
    // Without a sink, the file so far, grown with realloc: the file is not known in advance and
    // grows with the frames, and a refused growth must end in a message, not in an exception
    // through giflib.
    uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    bool out_of_memory = false;  // a growth of bytes was refused
    int32_t width = 0;
    int32_t height = 0;
    int32_t delay_cs = 0;           // per frame, hundredths of a second
    std::vector<uint8_t> previous;  // the last frame's indexes, top row first; empty before the first
    std::vector<uint8_t> line;      // one row handed to giflib, which may change it
    int32_t frame_count = 0;
};

// Starts the file: a width x height screen with palette entries color0 and color1 (an RgbValue each)
// and the loop-forever extension. delay_ms is rounded to hundredths (GIF's unit). False with *error.
bool gif_begin(GifAnimation* animation, int32_t width, int32_t height, uint32_t color0, uint32_t color1,
               int32_t delay_ms, std::string* error);

// The same with a palette of count RgbValue colours, count a power of two from 2 to 256 (a frame's
// bytes then index it); gif_begin is this with the two colours.
bool gif_begin_palette(GifAnimation* animation, int32_t width, int32_t height, const uint32_t* colors,
                       int32_t count, int32_t delay_ms, std::string* error);

// Adds the picture (an 8-bit bottom-up cell picture of the animation's size) as the next frame:
// the bounding rectangle of the pixels that differ from the frame before (the whole picture for the
// first, one pixel when nothing changed), kept on screen under the next. False with *error.
bool gif_add_frame(GifAnimation* animation, const ImageInfo& info, const uint8_t* bits, std::string* error);

// The part of a frame stored in the file: columns left .. right - 1 of rows top .. bottom - 1.
struct GifRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The smallest rectangle holding every pixel that differs between two width x height pictures,
// read a band of rows at a time; false when none does.
bool changed_rectangle(const RowReader& before, const RowReader& after, int32_t width, int32_t height,
                       GifRect* changed);

// The part of the next frame to store: the whole frame for the first one, else the rectangle that
// changed since the frame before, or, when nothing did (changed null), one unchanged pixel, so that
// every frame keeps its place and delay in the animation.
GifRect gif_frame_part(const GifAnimation& animation, const GifRect* changed);

// Adds the next frame, of the animation's size: the picture rows read (a byte a pixel, an index
// into the palette; width / scale bytes a row) blown up by scale, of which only `part` is stored
// (gif_frame_part), kept on screen under the next. False with *error.
bool gif_add_frame_rows(GifAnimation* animation, const RowReader& rows, int32_t scale, const GifRect& part,
                        std::string* error);

// Ends the file; its bytes are then animation->bytes[0 ... size - 1], kept until gif_abandon. False
// with *error, the animation released.
bool gif_finish(GifAnimation* animation, std::string* error);

// Releases an animation that is not to be finished.
void gif_abandon(GifAnimation* animation);

// Writes a still picture to path as a GIF of one frame (its two colours, no delay), a band of rows
// at a time through the shared writer (FileWriter): the whole picture is never in memory. On
// failure false with *error naming the path and the reason.
bool write_gif_picture_rows(const std::string& path, const CellRows& rows, std::string* error);
