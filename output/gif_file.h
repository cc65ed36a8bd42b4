// Animated GIF of the cell picture's growth: a global two-colour palette, looping forever, each frame
// storing only the rectangle that changed since the frame before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ImageInfo;
struct GifFileType;

// Largest side a GIF can state: its screen and image sizes are 16-bit fields.
constexpr int64_t GIF_MAX_SIDE = 65535;
// Largest frame delay a GIF can state: 65535 hundredths of a second.
constexpr int64_t GIF_MAX_DELAY_MS = 655350;

struct GifAnimation {
    GifFileType* gif = nullptr;  // giflib's encoder, writing into bytes
    std::vector<uint8_t> bytes;  // the file so far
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

// Adds the picture (an 8-bit bottom-up cell picture of the animation's size) as the next frame:
// the bounding rectangle of the pixels that differ from the frame before (the whole picture for the
// first, one pixel when nothing changed), kept on screen under the next. False with *error.
bool gif_add_frame(GifAnimation* animation, const ImageInfo& info, const uint8_t* bits, std::string* error);

// Ends the file and hands over its bytes. False with *error; the animation is released either way.
bool gif_finish(GifAnimation* animation, std::vector<uint8_t>* bytes, std::string* error);

// Releases an animation that is not to be finished.
void gif_abandon(GifAnimation* animation);
