// libFuzzer target: the batch renderer's option reading, arguments separated by NUL bytes.
// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/octant_store.h"
#include "render/render_options.h"

using namespace vexilant;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words = {"vexilant-render"};
    if (size > 0) words.emplace_back();
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    RenderOptions options = parse_render_options(static_cast<int>(words.size()), argv.data());
    if (options.rule.entries > 1023) std::abort();  // block sums 0 to 9 only
    if (options.proceed) {
        // What is let through can be rendered: a usable grid, a count, a file name.
        if (!usable_grid_size(options.grid_size)) std::abort();
        if (options.output_path.empty() || options.jobs < 0) std::abort();
        if (!options.error.empty() || options.show_usage || options.show_version) std::abort();
        if (options.color0 > 0xFFFFFF || options.color1 > 0xFFFFFF) std::abort();
        // A name's known extension is its form: no file says one form and holds another.
        OutputForm named = OutputForm::Bmp;
        if (form_named_by(options.output_path, &named) == NamedForm::Known && options.form != named) std::abort();
    } else if (options.exit_code == 0) {
        if (options.show_usage == options.show_version || !options.error.empty()) std::abort();
    } else if (options.exit_code != 1 || options.error.empty()) {
        std::abort();
    }
    return 0;
}
