// libFuzzer target: the batch renderer's option reading.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/app_state.h"
#include "core/octant_store.h"
#include "render/render_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');

    reset_app_state();
    RenderOptions options = parse_render_options(text.data());
    if (std::memchr(app.rule_text, '\0', sizeof app.rule_text) == nullptr) std::abort();
    if (options.proceed) {
        // What is let through can be rendered: a usable grid, a count, a file name.
        if (refuse_grid_size(app.opt_grid_size) != nullptr) std::abort();
        if (options.generations < 0 || options.output_path.empty()) std::abort();
        if (!options.error.empty() || options.show_usage) std::abort();
    } else if (options.exit_code == 0) {
        if (!options.show_usage || !options.error.empty()) std::abort();
    } else if (options.exit_code != 1 || (options.error.empty() && !options.show_usage)) {
        std::abort();
    }
    return 0;
}
