// The growth animation: stepping, expanding, scaling and handing each frame to the GIF encoder.
// SPDX-License-Identifier: MIT
#include "render/growth_animation.h"

#include <vector>

#include "engine/cell_picture.h"
#include "engine/quoted_text.h"
#include "output/file_write.h"
#include "output/gif_file.h"
#include "output/picture_scale.h"
#include "render/render_run.h"

using namespace vexilant;

bool write_growth_animation(RenderRun& run, const std::string& path, const AnimationRequest& request,
                            const GrowthProgress& progress, std::string* error) {
    const int32_t n = run.grid.size();
    const ImageInfo& info = run.info;
    GifAnimation animation;
    std::string reason;
    if (!gif_begin(&animation, n * request.scale, n * request.scale, info.palette[0], info.palette[1],
                   request.delay_ms, &reason)) {
        if (error) *error = "Cannot write " + shown_name(path) + ": " + reason;
        return false;
    }
    ImageInfo scaled_info;
    std::vector<uint8_t> scaled_bits;
    for (int32_t frame = 0; frame < request.frames; ++frame) {
        for (int32_t g = 0; frame > 0 && g < request.every; ++g) run.grid.step(&run.pool);
        run.expand();
        bool added;
        if (request.scale > 1) {
            scale_cell_picture(info, run.bits.get(), request.scale, &scaled_info, &scaled_bits);
            added = gif_add_frame(&animation, scaled_info, scaled_bits.data(), &reason);
        } else {
            added = gif_add_frame(&animation, info, run.bits.get(), &reason);
        }
        if (!added) {
            if (error) *error = "Cannot write " + shown_name(path) + ": " + reason;
            return false;
        }
        if (progress) progress(frame + 1, request.frames);
    }
    if (!gif_finish(&animation, &reason)) {
        if (error) *error = "Cannot write " + shown_name(path) + ": " + reason;
        return false;
    }
    const WriteChunk file = {animation.bytes, animation.size};
    const bool written = write_file_chunks(path, &file, 1, error);
    gif_abandon(&animation);
    return written;
}
