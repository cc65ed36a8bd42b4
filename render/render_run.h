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

    // The grid with every cell dead and the rule of the options, then the cleared cell picture
    // (none for a pattern file, which holds the cells).
    // False, with *error the reason, when memory is short.
    bool make(std::string* error);

    // The cell picture from the grid's current generation.
    void expand() { grid.expand(bits.get(), &pool); }
};
