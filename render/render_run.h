// One run of the renderer: the grid the options describe, its cell picture and the threads.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/cell_picture.h"
#include "engine/grid.h"
#include "engine/worker_pool.h"
#include "render/render_options.h"

struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};

struct RenderRun {
    // The pool of render_job_count(options) threads, the grid not yet made.
    explicit RenderRun(const RenderOptions& options);

    const RenderOptions& options;
    vexilant::WorkerPool pool;
    vexilant::Grid grid;                       // N = options.grid_size, the options' rule and boundary
    vexilant::ImageInfo info = {};             // the cell picture's header, in the options' colours
    std::unique_ptr<uint8_t, FreeBytes> bits;  // its image_bytes(N, N) bytes of rows
    uint64_t first_generation = 0;             // the start's generation: a pattern file's own count

    // The grid with every cell dead and the rule of the options, then the cleared cell picture
    // (none for a pattern file, which holds the cells).
    // False, with *error the reason, when memory is short.
    bool make(std::string* error);

    // The cell picture from the grid's current generation.
    void expand() { grid.expand(bits.get(), &pool); }
};

// The generation the grown cells are: the start's own count and the generations grown (-g); a
// count past 2^64 - 1 stays there.
inline uint64_t shown_generation(const RenderRun& run) {
    const uint64_t grown = run.options.generations;
    return run.first_generation > UINT64_MAX - grown ? UINT64_MAX : run.first_generation + grown;
}
