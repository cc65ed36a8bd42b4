// Entry of vexilant-render, the batch renderer: options, then the picture.
// SPDX-License-Identifier: MIT
#include <cstdio>

#include "core/app_state.h"
#include "core/memory_need.h"
#include "output/picture_file.h"
#include "output/rle_file.h"
#include "render/render.h"
#include "render/render_options.h"

int main(int argc, char** argv) {
    RenderOptions options = parse_render_options(argc, argv);
    if (!options.proceed) {
        std::fputs(options.error.c_str(), stderr);
        if (options.show_usage) std::fputs(render_usage_text().c_str(), stdout);
        if (options.show_version) std::fputs(render_version_text, stdout);
        return options.exit_code;
    }
    // Refused with the numbers before anything is allocated. Standard output carries nothing but
    // the picture: every message goes to stderr.
    int64_t need = renderer_memory_need(app.opt_grid_size, names_png_file(options.output_path));
    if (names_rle_file(options.output_path)) need += rle_text_bound(app.opt_grid_size);
    if (const char* reason = refuse_memory_need(app.opt_grid_size, need, memory_available())) {
        std::fprintf(stderr, "vexilant-render: %s\n", reason);
        return 1;
    }
    int exit_code = render_picture(options);
    reset_app_state();
    return exit_code;
}
