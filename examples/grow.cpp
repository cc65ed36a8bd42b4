// grow RULE SIZE GENERATIONS: grows RULE (block-sum digits, m for mirror mode, or B/S) from the
// single centre cell of a SIZE x SIZE grid and prints the cells as SIZE lines of 0 and 1, the top
// row first.
// SPDX-License-Identifier: MIT
#include <vexilant/grid.h>
#include <vexilant/grid_limits.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A whole decimal number from min to max, or false.
bool read_number(const char* text, long long min, long long max, long long* value) {
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text, &end, 10);
    if (*text == '\0' || *end != '\0' || errno != 0 || number < min || number > max) return false;
    *value = number;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: grow RULE SIZE GENERATIONS\n");
        return 2;
    }
    long long size = 0, generations = 0;
    if (!read_number(argv[2], 1, vexilant::MAX_GRID_SIZE, &size) || size % 2 == 0) {
        std::fprintf(stderr, "grow: the size is an odd number from 1 to %d\n", vexilant::MAX_GRID_SIZE);
        return 2;
    }
    if (!read_number(argv[3], 0, 1000000000, &generations)) {
        std::fprintf(stderr, "grow: the generations are a number from 0 to 1000000000\n");
        return 2;
    }
    vexilant::Grid grid;
    std::string error;
    if (!grid.allocate(static_cast<int32_t>(size), &error)) {
        std::fprintf(stderr, "grow: %s\n", error.c_str());
        return 1;
    }
    if (const vexilant::Refusal refused = grid.set_rule(argv[1])) {
        std::fprintf(stderr, "grow: the rule '%s' is refused: %s\n", argv[1], refused.detail.c_str());
        return 2;
    }
    grid.invert_centre();  // the single live centre cell
    grid.step(static_cast<uint64_t>(generations));
    std::string line(static_cast<size_t>(size) + 1, '\n');
    for (int32_t row = 0; row < size; ++row) {
        for (int32_t column = 0; column < size; ++column)
            line[static_cast<size_t>(column)] = static_cast<char>('0' + grid.cell_at(column, row));
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
