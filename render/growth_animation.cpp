// The growth animation: stepping, and handing each frame to the GIF encoder a band of rows at a
// time, the file written as it is made.
// SPDX-License-Identifier: MIT
#include "render/growth_animation.h"

#include "output/file_write.h"
#include "output/gif_file.h"
#include "render/render_run.h"

using namespace vexilant;

namespace {

// What the frame changed since the one before (previous: that frame's grid), in the frame's
// pixels; null when nothing did.
const GifRect* changed_part(RenderRun& run, const Grid& previous, int32_t scale, GifRect* changed) {
    const int32_t n = run.grid.size();
    if (!changed_rectangle(picture_of(run, previous).read, picture_of(run, run.grid).read, n, n, changed))
        return nullptr;
    *changed = {changed->left * scale, changed->top * scale, changed->right * scale, changed->bottom * scale};
    return changed;
}

// The animation's frames from the run's grid into the begun animation; false, with *reason,
// when the encoder or the memory for the frame before gives up.
bool put_frames(RenderRun& run, const AnimationRequest& request, const GrowthProgress& progress,
                GifAnimation* animation, std::string* reason) {
    Grid previous;  // the frame before's grid, against which each frame finds what it changed
    for (int32_t frame = 0; frame < request.frames; ++frame) {
        for (int32_t g = 0; frame > 0 && g < request.every; ++g) run.grid.step(&run.pool);
        GifRect changed;
        const GifRect part = gif_frame_part(
            *animation, frame > 0 ? changed_part(run, previous, request.scale, &changed) : nullptr);
        if (!gif_add_frame_rows(animation, picture_of(run, run.grid).read, request.scale, part, reason))
            return false;
        if (frame + 1 < request.frames) {
            previous.release();  // its buffers go before the copy's are taken
            previous = run.grid;
            if (previous.empty()) {
                *reason = "not enough memory to keep the frame before";
                return false;
            }
        }
        if (progress) progress(frame + 1, request.frames);
    }
    return true;
}

}  // namespace

bool write_growth_animation(RenderRun& run, const std::string& path, const AnimationRequest& request,
                            const GrowthProgress& progress, std::string* error) {
    const int32_t n = run.grid.size();
    return write_file_as_made(
        path,
        [&](FileWriter* out, std::string* reason) {
            GifAnimation animation;
            animation.sink = [out](const uint8_t* data, size_t size) { return out->write(data, size); };
            const bool made = gif_begin(&animation, n * request.scale, n * request.scale, run.options.color0,
                                        run.options.color1, request.delay_ms, reason) &&
                              put_frames(run, request, progress, &animation, reason) &&
                              gif_finish(&animation, reason);
            gif_abandon(&animation);
            return made;
        },
        error);
}
