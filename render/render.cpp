// The batch renderer's run: the viewer's start-up on app, the growth, and the BMP file.
// SPDX-License-Identifier: MIT
#include "render/render.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "core/app_state.h"
#include "core/generation_step.h"
#include "core/image_expansion.h"
#include "core/octant_store.h"
#include "core/rule_table.h"
#include "core/worker_pool.h"
#include "display/cell_image.h"
#include "output/picture_file.h"
#include "output/picture_scale.h"
#include "output/rle_file.h"
#include "render/pattern_start.h"
#include "render/picture_forms.h"
#include "render/progress.h"

namespace {

int out_of_memory(int32_t grid_size) {
    std::fprintf(stderr, "vexilant-render: not enough memory for a grid of %d cells across\n",
                 static_cast<int>(grid_size));
    return 1;
}

// Every stored cell from a generator whose sequence the standard fixes, so a seed gives the same
// fill on every machine and every run. Seeds below 2^32 seed the generator directly, as they always
// have; a larger seed goes in through both of its 32-bit halves, so it gives a fill of its own.
void fill_from_seed(OctantBuffer cells, int32_t n, uint64_t seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    if (seed > UINT32_MAX) {
        std::seed_seq halves = {static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32)};
        random.seed(halves);
    }
    for (int32_t y = 0; y <= n / 2; ++y)
        for (int32_t x = 0; x <= y; ++x) cells[cell_index(x, y)] = static_cast<uint8_t>(random() >> 31);
}

}  // namespace

int render_picture(const RenderOptions& options) {
    if (options.atlas) return render_rule_atlas(options);
    if (refuse_oversized_picture(options) != 0) return 1;
    // The step and the expansion split large grids over this many threads (MAX_WORKER_THREADS at
    // most), one thread below the size where that pays.
    set_thread_count(render_job_count(options));
    const int32_t n = app.opt_grid_size;
    app.grid_size = n;
    app.cur_cells = alloc_octant(n);
    app.next_cells = alloc_octant(n);
    if (app.cur_cells == nullptr || app.next_cells == nullptr) return out_of_memory(n);
    build_rule_table();
    if (!options.pattern_path.empty()) {
        std::string error;
        if (!start_from_pattern(options, &error)) {
            std::fprintf(stderr, "vexilant-render: %s\n", error.c_str());
            return 1;
        }
    } else if (options.random_start) {
        fill_from_seed(app.cur_cells, n, options.random_seed);
    } else {
        app.cur_cells[cell_index(0, 0)] = 1;  // the single live centre cell
    }
    // The rows come cleared, so their padding bytes reach the file as 0, as in the viewer's export.
    if (!init_cell_image(n, n, app.color0, app.color1)) return out_of_memory(n);
    // An animation starts from generation 0; -g is its length.
    if (names_gif_file(options.output_path)) return render_growth_animation(options);

    // The two buffers are reused for every generation; nothing is allocated in the loop.
    const auto start = std::chrono::steady_clock::now();
    Progress progress;
    progress_begin(&progress, progress_wanted(options.quiet, STDERR_FILENO) ? stderr : nullptr,
                   options.generations);
    for (int32_t g = 0; g < options.generations; ++g) {
        step_generation(app.next_cells, app.cur_cells, n, app.rule_table);
        exchange_cell_buffers();
        progress_update(&progress, g + 1);
    }
    progress_end(&progress);
    app.generation_total = options.generations;  // for the PNG's text
    if (options.verbose) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr,
                     "vexilant-render: %d generations of %d x %d cells in %.6f s, %.1f generations/s\n",
                     static_cast<int>(options.generations), static_cast<int>(n), static_cast<int>(n), seconds,
                     seconds > 0 ? options.generations / seconds : 0.0);
    }
    if (options.sheet_across > 0) return render_tile_sheet(options);
    std::string error;
    if (names_rle_file(options.output_path)) {
        if (!golly_continues_exactly(app.rule_table) && !options.quiet) {
            std::fputs(
                "vexilant-render: warning: the rule has B0 (block sum 0): the pattern written is exact, but "
                "Golly runs B0 rules differently on a bounded grid and will not continue it exactly\n",
                stderr);
        }
        const PatternFacts facts = {n, app.rule_table, app.mirror_mode,
                                    static_cast<double>(options.generations)};
        if (!write_rle_file(options.output_path, app.cur_cells, facts, &error)) {
            std::fprintf(stderr, "vexilant-render: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    expand_octant(app.image_bits, app.cur_cells, n);
    if (options.scale > 1) return write_scaled_picture(options);
    if (!write_picture_file(options.output_path, *app.image_info, app.image_bits, &error)) {
        std::fprintf(stderr, "vexilant-render: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
