// The packed store against the byte store: the step on every path and split, the rows of the
// whole grid, the picture, the population and the RLE text, cell for cell.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/cell_picture.h"
#include "engine/generation_step.h"
#include "engine/grid.h"
#include "engine/grid_access.h"
#include "engine/image_expansion.h"
#include "engine/octant_store.h"
#include "engine/packed_rows.h"
#include "engine/packed_step.h"
#include "engine/rle_writer.h"
#include "engine/worker_pool.h"
#include "support/full_grid_reference.h"
#include "support/octant_fixture.h"

using namespace vexilant;

namespace {

std::vector<PackedPath> packed_paths_here() {
    PackedPath paths[PACKED_PATH_COUNT];
    return std::vector<PackedPath>(paths, paths + available_packed_paths(paths));
}

void random_rule(uint8_t* rule, std::mt19937& random) {
    std::memset(rule, 0, 16);
    for (int s = 0; s <= 9; ++s) rule[s] = static_cast<uint8_t>(random() & 1);
}

// A byte octant of random cells, live with probability `density` in 256ths.
OwnedOctant random_octant(int32_t n, std::mt19937& random, uint32_t density) {
    OwnedOctant cells = make_octant(n);
    for (int32_t y = 0; y <= n / 2; ++y)
        for (int32_t x = 0; x <= y; ++x) cells.get()[cell_index(x, y)] = (random() & 255) < density;
    return cells;
}

// A grid holding the cells of a byte octant.
Grid grid_of(const uint8_t* octant, int32_t n, const uint8_t* rule, bool mirror) {
    Grid grid;
    EXPECT_TRUE(grid.allocate(n));
    uint16_t entries = 0;
    for (int s = 0; s <= 9; ++s) entries |= static_cast<uint16_t>(rule[s] << s);
    grid.set_rule_entries(entries);
    grid.set_mirror(mirror);
    pack_octant(GridAccess::cur(grid), octant, n);
    return grid;
}

std::vector<uint8_t> packed_cells(const Grid& grid) {
    std::vector<uint8_t> cells;
    for (int32_t y = 0; y <= grid.size() / 2; ++y)
        for (int32_t x = 0; x <= y; ++x) cells.push_back(grid.cell(x, y));
    return cells;
}

// `generations` generations of random rules from one random start: the byte step's cells against
// the packed step's on every path, each on its own and split into bands on a pool.
void check_against_byte_step(int32_t n, bool mirror, int generations, std::mt19937& random,
                             WorkerPool* pool) {
    const uint32_t density = 40 + random() % 180;
    OwnedOctant cur = random_octant(n, random, density), next = make_octant(n);
    std::vector<uint8_t> rules(16 * static_cast<size_t>(generations));
    for (int g = 0; g < generations; ++g) random_rule(&rules[16 * g], random);
    const std::vector<PackedPath> paths = packed_paths_here();
    std::vector<Grid> grids;
    for (size_t i = 0; i < 2 * paths.size(); ++i)
        grids.push_back(grid_of(cur.get(), n, rules.data(), mirror));
    for (int g = 0; g < generations; ++g) {
        const uint8_t* rule = &rules[16 * g];
        step_octant(next.get(), cur.get(), n, rule, mirror);
        std::swap(cur, next);
        const std::vector<uint8_t> expected = octant_cells(cur.get(), n);
        for (size_t i = 0; i < grids.size(); ++i) {
            Grid& grid = grids[i];
            const PackedPath path = paths[i / 2];
            const int32_t bands = i % 2 == 0 ? 1 : 2 + static_cast<int32_t>(random() % 9);
            step_packed_in_bands(path, GridAccess::next(grid), GridAccess::cur(grid), n, rule, mirror, bands,
                                 pool);
            grid.exchange_buffers();
            ASSERT_EQ(packed_cells(grid), expected)
                << "N " << n << (mirror ? " mirror" : "") << ", path " << packed_path_name(path) << ", "
                << bands << " bands, generation " << g + 1;
        }
    }
}

}  // namespace

TEST(PackedStore, RowOffsetsFollowTheWordsOfEachRow) {
    int64_t offset = 0;
    for (int32_t y = 0; y < 5000; ++y) {
        ASSERT_EQ(packed_row_offset(y), offset) << y;
        // The cells and both ghosts fit, and no more than a word is spare.
        EXPECT_GE(64 * packed_row_words(y), y + 3);
        EXPECT_LT(64 * (packed_row_words(y) - 1), y + 3);
        offset += packed_row_words(y);
    }
    // An eighth of the byte store's cells at the largest size.
    EXPECT_LT(packed_buffer_bytes(MAX_GRID_SIZE), octant_buffer_size(MAX_GRID_SIZE) / 7);
}

TEST(PackedStore, StepMatchesTheByteStepOnEveryPathAndSplit) {
    std::mt19937 random(20270104);
    WorkerPool pool(4);
    for (int32_t n = 1; n <= 129; n += 2)
        for (bool mirror : {false, true}) check_against_byte_step(n, mirror, 4, random, &pool);
    // Rows around the word and vector boundaries of the larger sizes.
    for (int32_t n : {191, 255, 257, 259, 383, 513, 1023, 1025})
        for (bool mirror : {false, true}) check_against_byte_step(n, mirror, 3, random, &pool);
    for (bool mirror : {false, true}) check_against_byte_step(4097, mirror, 2, random, &pool);
}

// Grids of 3, 5 and 7 cells across take their sums from a table: every state of their 3, 6 and 10
// stored cells, on either boundary, under rules that tell the sums apart.
TEST(PackedStore, TinyGridsMatchTheByteStepInEveryState) {
    const uint8_t rules[][16] = {{0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
                                 {0, 0, 1, 1, 0, 0, 1, 1, 0, 0},
                                 {0, 0, 0, 0, 1, 1, 1, 1, 0, 0},
                                 {1, 0, 0, 0, 0, 0, 0, 0, 1, 1}};
    for (int32_t n : {3, 5, 7}) {
        const int32_t h = n / 2, cells = (h + 1) * (h + 2) / 2;
        for (bool mirror : {false, true})
            for (const uint8_t* rule : rules)
                for (int32_t state = 0; state < 1 << cells; ++state) {
                    OwnedOctant octant = make_octant(n), next = make_octant(n);
                    for (int32_t y = 0, k = 0; y <= h; ++y)
                        for (int32_t x = 0; x <= y; ++x, ++k)
                            octant.get()[cell_index(x, y)] = (state >> k) & 1;
                    Grid grid = grid_of(octant.get(), n, rule, mirror);
                    grid.step();
                    step_octant(next.get(), octant.get(), n, rule, mirror);
                    ASSERT_EQ(packed_cells(grid), octant_cells(next.get(), n))
                        << "N " << n << (mirror ? " mirror" : "") << ", state " << state;
                }
    }
}

TEST(PackedStore, StepMatchesTheFullGridModel) {
    std::mt19937 random(7);
    for (int32_t n : {1, 3, 5, 9, 17, 41}) {
        for (bool mirror : {false, true}) {
            uint8_t rule[16];
            random_rule(rule, random);
            OwnedOctant start = random_octant(n, random, 128);
            Grid grid = grid_of(start.get(), n, rule, mirror);
            FullGrid full = grid_from_octant(start.get(), n);
            for (int g = 0; g < 4; ++g) {
                full = reference_step(full, rule, mirror);
                grid.step();
                ASSERT_EQ(grid_from_octant(GridAccess::cur(grid), n).cells, full.cells) << n << " " << g;
            }
        }
    }
}

TEST(PackedStore, RowsPictureAndPopulationAreTheByteStoresOwn) {
    std::mt19937 random(11);
    WorkerPool pool(3);
    for (int32_t n : {1, 3, 5, 63, 65, 127, 129, 131, 255, 257, 1023}) {
        OwnedOctant octant = random_octant(n, random, n % 4 == 1 ? 200 : 60);
        const uint8_t rule[16] = {0, 1, 1, 1, 0, 1, 0, 0, 0, 1};
        const Grid grid = grid_of(octant.get(), n, rule, false);
        // The picture, bottom-up with its padding, and top-down, on one thread and on the pool.
        std::vector<uint8_t> byte_picture(static_cast<size_t>(image_bytes(n, n)), 0x5A);
        std::vector<uint8_t> packed_picture = byte_picture;
        expand_octant(byte_picture.data(), octant.get(), n);
        grid.expand(packed_picture.data(), n > 500 ? &pool : nullptr);
        ASSERT_EQ(packed_picture, byte_picture) << n;
        std::vector<uint8_t> byte_rows(static_cast<size_t>(n) * n), packed_rows(byte_rows.size());
        expand_octant_top_down(byte_rows.data(), octant.get(), n);
        grid.cells_top_down(packed_rows.data(), &pool);
        ASSERT_EQ(packed_rows, byte_rows) << n;
        // Rows as bits, read in an order that leaves and comes back to blocks of 64.
        PackedRowReader reader(grid);
        ASSERT_TRUE(reader.ok());
        std::vector<PackedWord> bits(static_cast<size_t>(packed_width_words(n)));
        for (int32_t k = 0; k < n; ++k) {
            const int32_t row = (k * 37) % n;
            reader.row_bits(row, bits.data());
            for (int32_t c = 0; c < 64 * packed_width_words(n); ++c) {
                const uint8_t bit = (bits[c / 64] >> (c % 64)) & 1;
                ASSERT_EQ(bit, c < n ? byte_rows[static_cast<size_t>(row) * n + c] : 0)
                    << n << " " << row << " " << c;
            }
        }
        int64_t live = 0;
        for (uint8_t cell : byte_rows) live += cell;
        EXPECT_EQ(grid.population(), live) << n;
        for (bool mirror : {false, true}) {
            const PatternFacts facts = {n, rule, mirror, 5};
            Grid with_boundary = grid_of(octant.get(), n, rule, mirror);
            EXPECT_EQ(rle_pattern_text(with_boundary, 5), rle_pattern_text(octant.get(), facts)) << n;
        }
    }
}

TEST(PackedStore, TransposeExchangesRowsAndColumns) {
    std::mt19937_64 random(3);
    PackedWord a[64], t[64];
    for (PackedWord& w : a) w = random();
    std::memcpy(t, a, sizeof t);
    transpose_bits64(t);
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) ASSERT_EQ((t[i] >> j) & 1, (a[j] >> i) & 1) << i << " " << j;
}

TEST(PackedStore, ChosenPathIsTheWidestAvailable) {
    const std::vector<PackedPath> paths = packed_paths_here();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), PackedPath::Scalar);
    EXPECT_EQ(chosen_packed_path(), paths.back());
}
