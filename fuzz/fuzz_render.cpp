// libFuzzer target: the whole render on a small grid, options read and then every step path of this
// processor, of the byte store and of the packed store, compared with the byte store's scalar one,
// generation by generation, and the picture's symmetries.
// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/cell_picture.h"
#include "engine/generation_step.h"
#include "engine/grid.h"
#include "engine/image_expansion.h"
#include "engine/octant_store.h"
#include "engine/packed_rows.h"
#include "engine/packed_step.h"
#include "engine/packed_store.h"
#include "engine/rule_notation.h"
#include "engine/step_paths.h"
#include "fuzz/fuzz_support.h"
#include "output/bmp_file.h"
#include "render/render_options.h"

using namespace vexilant;

namespace {

constexpr int32_t LARGEST_GRID = 129;  // past AVX2_FIRST_ROW: every vector path gets rows
constexpr int32_t MOST_GENERATIONS = 40;

}  // namespace

// The input: one byte of the options text's length, the text, then the start fill's bytes. A
// --pattern start is the pattern reader's target; here it starts from the centre cell.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes input = {data, size};
    const size_t text_length = input.byte();
    std::string text(reinterpret_cast<const char*>(input.data),
                     text_length < input.size ? text_length : input.size);
    input.data += text.size();
    input.size -= text.size();

    // The words of the command line are separated by NUL bytes, as the fuzzer of the options has them.
    std::vector<std::string> words = {"vexilant-render"};
    if (!text.empty()) words.emplace_back();
    for (char c : text) {
        if (c == '\0')
            words.emplace_back();
        else
            words.back() += c;
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    const RenderOptions options = parse_render_options(static_cast<int>(words.size()), argv.data());
    if (!options.proceed) return 0;
    // The size read, made small enough to step many times per second; the reading itself is the
    // render-options target's.
    const int32_t n = (options.grid_size - 1) % LARGEST_GRID | 1;
    const int32_t generations = options.generations % (MOST_GENERATIONS + 1);

    RuleTable rule_table;
    rule_table_from_entries(options.rule.entries, rule_table);
    const bool mirror = options.rule.mirror;
    StepPath paths[STEP_PATH_COUNT];
    const int32_t path_count = available_step_paths(paths);
    std::vector<OctantBuffer> cur(path_count), next(path_count);
    for (int32_t p = 0; p < path_count; ++p) {
        cur[p] = alloc_octant(n);
        next[p] = alloc_octant(n);
        if (cur[p] == nullptr || next[p] == nullptr) std::abort();
    }
    // The start: the centre cell, or stored cells from the input as -x gives a random fill.
    for (int32_t y = 0; y <= n / 2; ++y)
        for (int32_t x = 0; x <= y; ++x) {
            const uint8_t cell = options.random_start ? input.byte() & 1 : (x == 0 && y == 0);
            for (int32_t p = 0; p < path_count; ++p) cur[p][cell_index(x, y)] = cell;
        }
    PackedPath packed_paths[PACKED_PATH_COUNT];
    const int32_t packed_count = available_packed_paths(packed_paths);
    std::vector<PackedBuffer> packed_cur(packed_count), packed_next(packed_count);
    for (int32_t p = 0; p < packed_count; ++p) {
        packed_cur[p] = alloc_packed(n);
        packed_next[p] = alloc_packed(n);
        if (packed_cur[p] == nullptr || packed_next[p] == nullptr) std::abort();
        pack_octant(packed_cur[p], cur[0], n);
    }

    for (int32_t g = 0; g < generations; ++g) {
        for (int32_t p = 0; p < path_count; ++p) {
            step_octant_with(paths[p], next[p], cur[p], n, rule_table, mirror, nullptr);
            std::swap(cur[p], next[p]);
        }
        for (int32_t p = 1; p < path_count; ++p) {
            // Only the cells are the paths' contract; the ghosts are refreshed before each step.
            for (int32_t y = 0; y <= n / 2; ++y)
                if (std::memcmp(cur[p] + cell_index(0, y), cur[0] + cell_index(0, y), y + 1) != 0)
                    std::abort();
        }
        for (int32_t p = 0; p < packed_count; ++p) {
            step_packed_in_bands(packed_paths[p], packed_next[p], packed_cur[p], n, rule_table, mirror, 1,
                                 nullptr);
            std::swap(packed_cur[p], packed_next[p]);
            for (int32_t y = 0; y <= n / 2; ++y)
                for (int32_t x = 0; x <= y; ++x)
                    if (packed_cell(packed_cur[p], x, y) != cur[0][cell_index(x, y)]) std::abort();
        }
    }

    ImageInfo info;
    fill_image_info(&info, n, n, options.color0, options.color1);
    std::vector<uint8_t> bits(static_cast<size_t>(image_bytes(n, n)));
    expand_octant(bits.data(), cur[0], n);
    if (!picture_is_symmetric(bits.data(), n)) std::abort();
    for (int32_t p = 0; p < packed_count; ++p) {
        std::vector<uint8_t> packed_bits(bits.size());
        expand_packed(packed_bits.data(), image_stride(n), packed_cur[p], n);
        if (packed_bits != bits) std::abort();
        free_packed(packed_cur[p]);
        free_packed(packed_next[p]);
    }
    const std::vector<uint8_t> file = bmp_file_bytes(info, bits.data());
    if (file.size() != static_cast<size_t>(BMP_PIXEL_OFFSET + image_bytes(n, n))) std::abort();

    for (int32_t p = 0; p < path_count; ++p) {
        free_octant(cur[p]);
        free_octant(next[p]);
    }
    return 0;
}
