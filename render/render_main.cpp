// Entry of vexilant-render, the batch renderer: options, then the picture.
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <string>

#include "engine/memory_need.h"
#include "engine/rle_writer.h"
#include "engine/worker_pool.h"
#include "render/render.h"
#include "render/render_options.h"

using namespace vexilant;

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
    int64_t need = renderer_memory_need(options.grid_size, options.form == OutputForm::Png);
    if (options.form == OutputForm::Rle) need += rle_text_bound(options.grid_size);
    if (const std::string reason = refuse_memory_need(options.grid_size, need, memory_available());
        !reason.empty()) {
        std::fprintf(stderr, "vexilant-render: %s\n", reason.c_str());
        return 1;
    }
    if (options.jobs == 0 && !options.quiet) {
        std::string warning;
        default_thread_count(&warning);
        if (!warning.empty()) std::fprintf(stderr, "vexilant-render: warning: %s\n", warning.c_str());
    }
    return render_picture(options);
}
