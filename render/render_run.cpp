// The renderer's grid, made from the options, and its picture read as rows.
// SPDX-License-Identifier: MIT
#include "render/render_run.h"

#include <new>

using namespace vexilant;

// The options are kept by reference, not copied, so run_options must outlive the run.
RenderRun::RenderRun(const RenderOptions& run_options)
    : options(run_options), pool(render_job_count(run_options)) {}

bool RenderRun::make(std::string* error) {
    const int32_t n = options.grid_size;
    const std::string short_of_memory =
        "not enough memory for a grid of " + std::to_string(n) + " cells across";
    if (!grid.allocate(n)) {
        *error = short_of_memory;
        return false;
    }
    grid.set_rule_entries(options.rule.entries);
    grid.set_mirror(options.rule.mirror);
    try {
        // The cast comes before the multiplication by n, so the product is formed in size_t and
        // not in 32 bits.
        band.resize(static_cast<size_t>(band_rows(n, n)) * n);
    } catch (const std::bad_alloc&) {
        *error = short_of_memory;
        // The grid stays allocated with its rule set here; only the band is left without its room.
        return false;
    }
    return true;
}

CellRows picture_of(RenderRun& run, const Grid& grid) {
    CellRows rows = grid_cell_rows(grid, run.options.color0, run.options.color1, &run.pool);
    // Every picture of one run points at the same band, so resizing it would leave them dangling.
    // An empty band is passed as null, since data() of an empty vector need not be null.
    rows.band = run.band.empty() ? nullptr : run.band.data();
    return rows;
}
