// grow RULE SIZE GENERATIONS: grows RULE (block-sum digits, m for mirror mode, or B/S) from the
// single centre cell of a SIZE x SIZE grid and prints the cells as SIZE lines of 0 and 1, the top
// row first.
// SPDX-License-Identifier: MIT
#include <vexilant/grid.h>
#include <vexilant/grid_limits.h>
#include <vexilant/user_values.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: grow RULE SIZE GENERATIONS\n");
        return 2;
    }
    // The engine's own readers, so SIZE and GENERATIONS mean here what they mean to every Vexilant
    // program: an even size is the next odd one, and any count up to 2^64 - 1 is exact.
    int32_t size = 0;
    if (const vexilant::Refusal refused = vexilant::read_grid_size(argv[2], &size, vexilant::MAX_GRID_SIZE)) {
        std::fprintf(stderr, "grow: the size '%s' is refused: %s\n", argv[2], refused.detail.c_str());
        return 2;
    }
    uint64_t generations = 0;
    if (const vexilant::Refusal refused = vexilant::read_generations(argv[3], &generations)) {
        std::fprintf(stderr, "grow: the generations '%s' are refused: %s\n", argv[3], refused.detail.c_str());
        return 2;
    }
    vexilant::Grid grid;
    std::string error;
    if (!grid.allocate(size, &error)) {
        std::fprintf(stderr, "grow: %s\n", error.c_str());
        return 1;
    }
    if (const vexilant::Refusal refused = grid.set_rule(argv[1])) {
        std::fprintf(stderr, "grow: the rule '%s' is refused: %s\n", argv[1], refused.detail.c_str());
        return 2;
    }
    grid.invert_centre();  // the single live centre cell
    grid.step(generations);
    std::string line(static_cast<size_t>(size) + 1, '\n');
    for (int32_t row = 0; row < size; ++row) {
        for (int32_t column = 0; column < size; ++column)
            line[static_cast<size_t>(column)] = static_cast<char>('0' + grid.cell_at(column, row));
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
