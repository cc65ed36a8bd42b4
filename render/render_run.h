// One run of the renderer: the grid the options describe and the threads.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/grid.h"
#include "engine/worker_pool.h"
#include "output/cell_rows.h"
#include "render/render_options.h"

struct RenderRun {
    // The pool of render_job_count(options) threads, the grid not yet made.
    explicit RenderRun(const RenderOptions& options);

    const RenderOptions& options;
    vexilant::WorkerPool pool;
    vexilant::Grid grid;            // N = options.grid_size, the options' rule and boundary
    uint64_t first_generation = 0;  // the start's generation: a pattern file's own count
    // Room for a band of the picture's rows as its writer reads them (CellRows::band), made with the
    // grid: before the threads that start with the growth take the address space a limit leaves.
    std::vector<uint8_t> band;

    // The grid with every cell dead and the rule of the options, and the band's room. False, with
    // *error the reason, when memory is short.
    bool make(std::string* error);
};

// The picture of a grid's current generation in the options' colours, its rows made a band at a
// time on the run's threads as a writer reads them: the N x N picture is never held whole. The
// grid (the run's own or a copy) and the run must outlive the result.
CellRows picture_of(RenderRun& run, const vexilant::Grid& grid);

// The generation the grown cells are: the start's own count and the generations grown (-g); a
// count past 2^64 - 1 stays there.
inline uint64_t shown_generation(const RenderRun& run) {
    const uint64_t grown = run.options.generations;
    return run.first_generation > UINT64_MAX - grown ? UINT64_MAX : run.first_generation + grown;
}
