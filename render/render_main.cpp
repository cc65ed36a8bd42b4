// Entry of vexilant-render, the batch renderer: options, then the picture.
#include <cstdio>
#include <string>

#include "control/command_line.h"
#include "core/app_state.h"
#include "render/render.h"
#include "render/render_options.h"

int main(int argc, char** argv) {
    std::string tail = command_tail(argc, argv);
    RenderOptions options = parse_render_options(tail.c_str());
    if (!options.proceed) {
        if (!options.error.empty()) std::fprintf(stderr, "%s\n", options.error.c_str());
        if (options.show_usage) std::fputs(render_usage_text, options.exit_code == 0 ? stdout : stderr);
        return options.exit_code;
    }
    int exit_code = render_picture(options);
    reset_app_state();
    return exit_code;
}
