// Every code path of the generation step against the scalar path and the plain full-grid model.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "engine/generation_step.h"
#include "engine/octant_store.h"
#include "engine/step_paths.h"
#include "support/full_grid_reference.h"
#include "support/octant_fixture.h"

using namespace vexilant;

namespace {

std::vector<StepPath> paths_here() {
    StepPath paths[STEP_PATH_COUNT];
    const int32_t count = available_step_paths(paths);
    return std::vector<StepPath>(paths, paths + count);
}

void random_rule(uint8_t* rule, std::mt19937& random) {
    std::memset(rule, 0, 16);
    for (int s = 0; s <= 9; ++s) rule[s] = static_cast<uint8_t>(random() & 1);
}

std::vector<bool> cell_map(int32_t n) {
    std::vector<bool> is_cell(static_cast<size_t>(octant_buffer_size(n)), false);
    for (int32_t y = 0; y <= n / 2; ++y)
        for (int32_t x = 0; x <= y; ++x) is_cell[cell_index(x, y)] = true;
    return is_cell;
}

// An octant buffer inside a larger block whose guard bytes before and after must survive.
struct GuardedOctant {
    static constexpr size_t GUARD = 64;
    int32_t size = 0;
    std::vector<uint8_t> block;
    explicit GuardedOctant(int32_t n) : size(octant_buffer_size(n)), block(size + 2 * GUARD, 0xC3) {
        std::memset(get(), 0, static_cast<size_t>(size));
    }
    uint8_t* get() { return block.data() + GUARD; }
    bool guards_intact() const {
        for (size_t i = 0; i < GUARD; ++i)
            if (block[i] != 0xC3 || block[GUARD + size + i] != 0xC3) return false;
        return true;
    }
};

// Runs `generations` steps on every available path from the same random start, each checked
// against the scalar path and, when `against_full_grid`, the full-grid model.
void check_paths(int32_t n, bool mirror, int generations, bool against_full_grid, std::mt19937& random) {
    OwnedOctant start = make_octant(n);
    fill_random_octant(start.get(), n, random);
    std::vector<uint8_t> rules(16 * generations);
    for (int g = 0; g < generations; ++g) random_rule(&rules[16 * g], random);

    const size_t bytes = static_cast<size_t>(octant_buffer_size(n));
    std::vector<std::vector<uint8_t>> scalar_cells;
    for (StepPath path : paths_here()) {
        OwnedOctant cur = make_octant(n), next = make_octant(n);
        std::memcpy(cur.get(), start.get(), bytes);
        for (int g = 0; g < generations; ++g) {
            const uint8_t* rule = &rules[16 * g];
            FullGrid expected;
            if (against_full_grid) expected = reference_step(grid_from_octant(cur.get(), n), rule, mirror);
            step_octant_with(path, next.get(), cur.get(), n, rule, mirror, nullptr);
            std::swap(cur, next);
            std::vector<uint8_t> cells = octant_cells(cur.get(), n);
            if (path == StepPath::Scalar) {
                scalar_cells.push_back(cells);
            } else {
                ASSERT_EQ(cells, scalar_cells[g])
                    << step_path_name(path) << " N " << n << " mirror " << mirror << " generation " << g;
            }
            if (against_full_grid) {
                ASSERT_EQ(grid_from_octant(cur.get(), n).cells, expected.cells)
                    << step_path_name(path) << " N " << n << " mirror " << mirror << " generation " << g;
            }
        }
    }
}

}  // namespace

TEST(StepPaths, ScalarIsAlwaysThereAndTheChoiceIsTheWidest) {
    const std::vector<StepPath> paths = paths_here();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), StepPath::Scalar);
    EXPECT_EQ(chosen_step_path(), paths.back());
    for (StepPath path : paths) EXPECT_TRUE(step_path_available(path)) << step_path_name(path);
#if defined(__x86_64__)
    // The vector paths are offered exactly when the processor reports their instructions.
    EXPECT_EQ(step_path_available(StepPath::Ssse3), bool(__builtin_cpu_supports("ssse3")));
    EXPECT_EQ(step_path_available(StepPath::Avx2), bool(__builtin_cpu_supports("avx2")));
    // The WebAssembly path exists only in a wasm build; here it must not be chosen or listed.
    EXPECT_FALSE(step_path_available(StepPath::Simd128));
#endif
}

// All odd N up to 129 covers rows shorter than, as long as and just past each vector width.
TEST(StepPaths, EveryPathMatchesTheFullGridUpTo129) {
    std::mt19937 random(1023);
    for (int32_t n = 1; n <= 129; n += 2)
        for (bool mirror : {false, true}) check_paths(n, mirror, 3, true, random);
}

TEST(StepPaths, EveryPathMatchesAtLargeSizes) {
    std::mt19937 random(4095);
    for (bool mirror : {false, true}) check_paths(1023, mirror, 2, true, random);
    check_paths(4095, true, 2, false, random);
    check_paths(4097, false, 1, false, random);
}

// The step through step_octant is the chosen path's.
TEST(StepPaths, DispatchedStepIsTheChosenPath) {
    std::mt19937 random(77);
    const int32_t n = 301;
    OwnedOctant cur = make_octant(n), by_choice = make_octant(n), by_path = make_octant(n);
    fill_random_octant(cur.get(), n, random);
    uint8_t rule[16];
    random_rule(rule, random);
    step_octant(by_choice.get(), cur.get(), n, rule, true);
    step_octant_with(chosen_step_path(), by_path.get(), cur.get(), n, rule, true, nullptr);
    EXPECT_EQ(octant_cells(by_choice.get(), n), octant_cells(by_path.get(), n));
}

// Ghost, trailing-row and slack bytes of next keep their values, nothing outside the buffer is
// written, and cur's cells stay as they were; sizes around the vector widths and their tails.
TEST(StepPaths, OnlyCellBytesOfNextChange) {
    std::mt19937 random(5);
    const int32_t sizes[] = {1, 3, 5, 29, 31, 33, 35, 61, 63, 65, 67, 95, 127, 129, 131, 255, 1001};
    for (StepPath path : paths_here()) {
        for (int32_t n : sizes) {
            for (bool mirror : {false, true}) {
                GuardedOctant cur(n), next(n);
                fill_random_octant(cur.get(), n, random);
                const std::vector<bool> is_cell = cell_map(n);
                for (int32_t i = 0; i < next.size; ++i)
                    next.get()[i] = is_cell[i] ? 0x77 : static_cast<uint8_t>(0xA0 + i % 7);
                const std::vector<uint8_t> cells_before = octant_cells(cur.get(), n);
                uint8_t rule[16];
                random_rule(rule, random);
                step_octant_with(path, next.get(), cur.get(), n, rule, mirror, nullptr);
                const char* name = step_path_name(path);
                EXPECT_EQ(octant_cells(cur.get(), n), cells_before) << name << " N " << n;
                for (int32_t i = 0; i < next.size; ++i) {
                    if (is_cell[i]) {
                        ASSERT_LE(next.get()[i], 1) << name << " N " << n << " cell " << i << " not written";
                    } else {
                        ASSERT_EQ(next.get()[i], 0xA0 + i % 7) << name << " N " << n << " byte " << i;
                    }
                }
                EXPECT_TRUE(next.guards_intact()) << name << " N " << n;
                EXPECT_TRUE(cur.guards_intact()) << name << " N " << n;
            }
        }
    }
}
