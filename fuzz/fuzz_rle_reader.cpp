// libFuzzer target: the RLE pattern reader and its placement on a grid (--pattern).
// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/grid.h"
#include "engine/octant_store.h"
#include "engine/rule_text.h"
#include "render/pattern_start.h"
#include "render/render_options.h"

using namespace vexilant;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the grid (1 to 63 cells across), -r and --symmetrize; the rest is the file.
    const int32_t n = ((data[0] & 31) * 2) + 1;
    RenderOptions options;
    options.rule_given = (data[0] & 32) != 0;
    options.symmetrize = (data[0] & 64) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    Grid app;
    if (!app.allocate(n)) std::abort();
    read_rule_text(options.rule_text.c_str(), app.rule_table, &app.mirror_mode);
    std::string error;
    const bool read = start_from_pattern_text(text, "fuzz.rle", options, &app, &error);
    if (read != error.empty()) std::abort();
    // The scratch buffer is left clean either way, and every cell is 0 or 1.
    const int32_t bytes = octant_buffer_size(n);
    for (int32_t i = 0; i < bytes; ++i) {
        if (app.next_cells[i] != 0 || app.cur_cells[i] > 1) std::abort();
    }
    for (int i = 0; i < 10; ++i)
        if (app.rule_table[i] > 1) std::abort();
    return 0;
}
