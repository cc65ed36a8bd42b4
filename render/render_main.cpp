// Entry of vexilant-render, the batch renderer: options, then the picture.
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <new>
#include <string>

#include "engine/worker_pool.h"
#include "render/render.h"
#include "render/render_options.h"

using namespace vexilant;

namespace {

int render_from_command_line(int argc, char** argv) {
    RenderOptions options = parse_render_options(argc, argv);
    if (!options.proceed) {
        std::fputs(options.error.c_str(), stderr);
        if (options.show_usage) std::fputs(render_usage_text().c_str(), stdout);
        if (options.show_version) std::fputs(render_version_text, stdout);
        return options.exit_code;
    }
    // Refused with the numbers before anything is allocated (and again once a pattern file has
    // set the grid). Standard output carries nothing but the picture: every message goes to stderr.
    if (refuse_short_memory(options) != 0) return 1;
    if (options.jobs == 0 && !options.quiet) {
        std::string warning;
        default_thread_count(&warning);
        if (!warning.empty()) std::fprintf(stderr, "vexilant-render: warning: %s\n", warning.c_str());
    }
    return render_picture(options);
}

}  // namespace

int main(int argc, char** argv) {
    // What the estimate before the start cannot foresee (a pattern's text, an animation's frames
    // under a tight address-space limit) ends in this message and exit code 1, not in an abort;
    // the file is written only at the end, so nothing is left of it.
    try {
        return render_from_command_line(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("vexilant-render: not enough memory to finish; nothing was written\n", stderr);
        return 1;
    }
}
