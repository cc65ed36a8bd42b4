// The batch renderer's run: the grid made from the options, the growth, and the file.
// SPDX-License-Identifier: MIT
#include "render/render.h"

#include <unistd.h>

#include <cstdio>

#include "engine/memory_need.h"
#include "engine/rle_writer.h"
#include "output/picture_file.h"
#include "output/rle_file.h"
#include "render/census_run.h"
#include "render/orbit_outputs.h"
#include "render/pattern_start.h"
#include "render/picture_forms.h"
#include "render/progress.h"
#include "render/render_failure.h"
#include "render/render_run.h"

using namespace vexilant;

namespace {

int write_pattern(const RenderRun& run) {
    const RenderOptions& options = run.options;
    if (!golly_continues_exactly(run.grid.rule()) && !options.quiet) {
        std::fprintf(stderr, "vexilant-render: warning: %s\n", b0_pattern_note);
    }
    std::string error;
    if (!write_rle_file(options.output_path, run.grid, shown_generation(run), &error))
        return render_failure(error);
    return 0;
}

}  // namespace

int refuse_short_memory(const RenderOptions& options) {
    // An animation keeps the frame before as a second grid, to find what each frame changed; a
    // growth, the orbit's files and --cycle search the orbit on grids of their own.
    const bool searched =
        options.generations > 0 || options.cycle || !options.stats_path.empty() || !options.plot_path.empty();
    const int32_t grids = options.form == OutputForm::Gif ? 2 : searched ? 1 + CYCLE_SEARCH_GRIDS : 1;
    const int64_t need = renderer_memory_need(options.grid_size, grids);
    const std::string reason = refuse_memory_need(options.grid_size, need, memory_available());
    if (reason.empty()) return 0;
    std::fprintf(stderr, "vexilant-render: %s\n", reason.c_str());
    return 1;
}

int render_picture(const RenderOptions& given) {
    if (given.census && !given.atlas) return render_census(given);
    if (given.atlas) return render_rule_atlas(given);
    std::string error;
    // A pattern file may set the grid's size and boundary: it is read before the grid is made.
    RenderOptions options = given;
    PatternStart start;
    if (!options.pattern_path.empty() &&
        (!read_pattern_start(options, &start, &error) || !take_pattern_grid(start, &options, &error)))
        return render_failure(error);
    if (options.grid_size != given.grid_size && refuse_short_memory(options) != 0) return 1;
    if (refuse_oversized_picture(options) != 0) return 1;
    RenderRun run(options);
    if (!run.make(&error)) return render_failure(error);
    Grid& grid = run.grid;
    if (!options.pattern_path.empty()) {
        if (!place_pattern_start(start, options, &grid, &error)) return render_failure(error);
        run.first_generation = start.file.generation;
        // Every count is exact: one past 2^64 - 1 is not a generation any file can name.
        if (run.first_generation > UINT64_MAX - options.generations)
            return render_failure(start.name + ": the pattern is generation " +
                                  std::to_string(run.first_generation) + ", and " +
                                  std::to_string(options.generations) +
                                  " more would pass 2^64 - 1, the last generation a count holds");
    } else if (options.random_start) {
        grid.randomize(options.random_seed);
    } else {
        grid.invert_centre();  // the single live centre cell
    }
    // An animation starts from generation 0; -g is its length.
    if (options.form == OutputForm::Gif) return render_growth_animation(run);

    if (options.cycle) return print_cycle(run);
    if (!options.stats_path.empty() || !options.plot_path.empty()) {
        if (write_orbit_files(run) != 0) return 1;
        // Asked for the numbers alone: no picture unless -o names one.
        if (!options.output_given) return 0;
    } else {
        if (grow_to_generation(run) != 0) return 1;
    }
    if (options.sheet_across > 0) return render_tile_sheet(run);
    if (options.form == OutputForm::Rle) return write_pattern(run);
    const PictureText text = picture_text(grid.rule(), shown_generation(run), grid.size(), grid.mirror());
    if (!write_picture_rows_as(options.output_path, options.form == OutputForm::Png, picture_of(run, grid),
                               options.scale, text, &error))
        return render_failure(error);
    return 0;
}
