// The benchmarks' common start: a random symmetric grid, as an octant and as an RLE pattern file.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>

#include "engine/octant_store.h"
#include "engine/packed_step.h"
#include "engine/packed_store.h"

using namespace vexilant;

// Rule 12359: a cell lives when its 3 x 3 block counts 1, 2, 3, 5 or 9 live cells. As a birth and
// survival rule (neighbours without the cell): B1235/S01248.
inline constexpr uint8_t RULE_12359[16] = {0, 1, 1, 1, 0, 1, 0, 0, 0, 1};

// Every stored cell 0 or 1 at random, from a fixed seed, so every run and every program that
// reads the pattern file starts from the same grid.
inline void fill_start_octant(OctantBuffer cells, int32_t n) {
    std::mt19937 random(12359);
    for (int32_t y = 0; y <= n / 2; ++y)
        for (int32_t x = 0; x <= y; ++x) cells[cell_index(x, y)] = static_cast<uint8_t>(random() & 1);
}

// Writes the full N x N grid of fill_start_octant, after `generations` steps of rule 12359 with dead
// surroundings (the packed step's, which the programs run), as an RLE pattern with the given rule
// line, e.g. "B1235/S01248:P1023,1023". Returns false when memory is short or the file cannot be
// written.
inline bool write_start_rle(const char* path, int32_t n, const char* rule, int32_t generations) {
    OctantBuffer cells = alloc_octant(n);
    PackedBuffer packed = alloc_packed(n), spare = alloc_packed(n);
    if (!cells || !packed || !spare) {
        free_octant(cells);
        free_packed(packed);
        free_packed(spare);
        return false;
    }
    fill_start_octant(cells, n);
    pack_octant(packed, cells, n);
    for (int32_t g = 0; g < generations; ++g) {
        step_packed(spare, packed, n, RULE_12359, false);
        std::swap(packed, spare);
    }
    unpack_octant(cells, packed, n);
    free_packed(packed);
    free_packed(spare);
    std::FILE* file = std::fopen(path, "w");
    if (!file) {
        free_octant(cells);
        return false;
    }
    const int32_t h = n / 2;
    std::fprintf(file, "x = %d, y = %d, rule = %s\n", static_cast<int>(n), static_cast<int>(n), rule);
    std::string line;
    // One item: `count` times the tag "o" (live), "b" (dead), "$" (end of row) or "!" (end);
    // lines kept under 70 characters.
    const auto put = [&](int32_t count, char tag) {
        char item[16];
        const int length = count == 1
                               ? std::snprintf(item, sizeof item, "%c", tag)
                               : std::snprintf(item, sizeof item, "%d%c", static_cast<int>(count), tag);
        if (line.size() + static_cast<size_t>(length) > 69) {
            std::fputs(line.c_str(), file);
            std::fputc('\n', file);
            line.clear();
        }
        line.append(item, static_cast<size_t>(length));
    };
    for (int32_t Y = -h; Y <= h; ++Y) {
        int32_t run = 0;
        uint8_t state = 0;
        for (int32_t X = -h; X <= h; ++X) {
            const int32_t a = X < 0 ? -X : X, b = Y < 0 ? -Y : Y;
            const uint8_t v = cells[cell_index(a < b ? a : b, a < b ? b : a)];
            if (v != state && run > 0) {
                put(run, state ? 'o' : 'b');
                run = 0;
            }
            state = v;
            ++run;
        }
        if (state) put(run, 'o');  // trailing dead cells of a row are implied
        put(1, Y == h ? '!' : '$');
    }
    std::fputs(line.c_str(), file);
    std::fputc('\n', file);
    free_octant(cells);
    return std::fclose(file) == 0;
}
