// Entry of vexilant-render, the batch renderer: options, then the picture.
#include <cstdio>

#include "core/app_state.h"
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
    int exit_code = render_picture(options);
    reset_app_state();
    return exit_code;
}
