// The renderer's grid and picture, made from the options.
// SPDX-License-Identifier: MIT
#include "render/render_run.h"

using namespace vexilant;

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
    fill_image_info(&info, n, n, options.color0, options.color1);
    if (options.form == OutputForm::Rle) return true;  // a pattern file holds the cells, not a picture
    // The rows come cleared, so their padding bytes reach the file as 0, as in the viewer's export.
    bits.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(image_bytes(n, n)), 1)));
    if (bits == nullptr) {
        *error = short_of_memory;
        return false;
    }
    return true;
}
