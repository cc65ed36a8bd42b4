// The batch renderer's run: the viewer's start-up on app, the growth, and the BMP file.
#include "render/render.h"

#include <cstdio>

#include "core/app_state.h"
#include "core/generation_step.h"
#include "core/image_expansion.h"
#include "core/octant_store.h"
#include "core/rule_table.h"
#include "display/cell_image.h"
#include "output/picture_file.h"

namespace {

int out_of_memory(int32_t grid_size) {
    std::fprintf(stderr, "vexilant-render: not enough memory for a grid of %d cells across\n",
                 static_cast<int>(grid_size));
    return 1;
}

}  // namespace

int render_picture(const RenderOptions& options) {
    const int32_t n = app.opt_grid_size;
    app.grid_size = n;
    app.cur_cells = alloc_octant(n);
    app.next_cells = alloc_octant(n);
    if (app.cur_cells == nullptr || app.next_cells == nullptr) return out_of_memory(n);
    build_rule_table();
    app.cur_cells[cell_index(0, 0)] = 1;   // the single live centre cell
    // The rows come cleared, so their padding bytes reach the file as 0, as in the viewer's export.
    if (!init_cell_image(n, n, app.color0, app.color1)) return out_of_memory(n);

    // The two buffers are reused for every generation; nothing is allocated in the loop.
    for (int32_t g = 0; g < options.generations; ++g) {
        step_generation(app.next_cells, app.cur_cells, n, app.rule_table);
        exchange_cell_buffers();
    }
    expand_octant(app.image_bits, app.cur_cells, n);

    std::string error;
    if (!write_picture_file(options.output_path, *app.image_info, app.image_bits, &error)) {
        std::fprintf(stderr, "vexilant-render: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
