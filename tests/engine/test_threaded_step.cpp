// The generation step and the expansion split into bands on a worker pool: the same bytes for
// every thread count and every band count.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "engine/cell_picture.h"
#include "engine/generation_step.h"
#include "engine/image_expansion.h"
#include "engine/octant_store.h"
#include "engine/step_paths.h"
#include "engine/worker_pool.h"
#include "support/expand_octant_reference.h"
#include "support/full_grid_reference.h"
#include "support/octant_fixture.h"

using namespace vexilant;

namespace {

const int32_t kThreadCounts[] = {1, 2, 3, 8};

void random_rule(uint8_t* rule, std::mt19937& random) {
    std::memset(rule, 0, 16);
    for (int s = 0; s <= 9; ++s) rule[s] = static_cast<uint8_t>(random() & 1);
}

// Steps from one random start on this thread alone in one band, and on pool in `bands` bands, for
// a few generations with random rules; both buffers whole (ghosts, trailing row and slack
// included) must agree after each. With against_full_grid the banded result is checked against
// the full-grid model as well.
void check_bands(int32_t n, bool mirror, int32_t bands, WorkerPool* pool, bool against_full_grid,
                 std::mt19937& random) {
    const size_t bytes = static_cast<size_t>(octant_buffer_size(n));
    OwnedOctant one_cur = make_octant(n), one_next = make_octant(n);
    fill_random_octant(one_cur.get(), n, random);
    OwnedOctant cur = make_octant(n), next = make_octant(n);
    std::memcpy(cur.get(), one_cur.get(), bytes);
    std::memcpy(next.get(), one_next.get(), bytes);
    for (int g = 0; g < 3; ++g) {
        uint8_t rule[16];
        random_rule(rule, random);
        FullGrid expected;
        if (against_full_grid) expected = reference_step(grid_from_octant(cur.get(), n), rule, mirror);
        step_octant_in_bands(chosen_step_path(), one_next.get(), one_cur.get(), n, rule, mirror, 1, nullptr);
        step_octant_in_bands(chosen_step_path(), next.get(), cur.get(), n, rule, mirror, bands, pool);
        std::swap(one_cur, one_next);
        std::swap(cur, next);
        ASSERT_EQ(0, std::memcmp(cur.get(), one_cur.get(), bytes))
            << "N " << n << " bands " << bands << " mirror " << mirror << " generation " << g;
        ASSERT_EQ(0, std::memcmp(next.get(), one_next.get(), bytes))
            << "N " << n << " bands " << bands << " mirror " << mirror << " generation " << g;
        if (against_full_grid) {
            ASSERT_EQ(grid_from_octant(cur.get(), n).cells, expected.cells)
                << "N " << n << " bands " << bands << " mirror " << mirror << " generation " << g;
        }
    }
}

}  // namespace

// Bands start at 0 and end after row h, never go backwards, and hold nearly equal cell counts:
// each within one row of its share.
TEST(ThreadedStep, BandsSplitTheRowsIntoEqualCellCounts) {
    for (int32_t h : {0, 1, 2, 7, 14, 15, 31, 63, 511, 2047, 8191, 16383}) {
        const int64_t total = static_cast<int64_t>(h + 1) * (h + 2) / 2;
        for (int32_t bands : {1, 2, 3, 8, 15, 64}) {
            EXPECT_EQ(step_band_first_row(h, 0, bands), 0);
            EXPECT_EQ(step_band_first_row(h, bands, bands), h + 1);
            for (int32_t b = 0; b < bands; ++b) {
                const int32_t first = step_band_first_row(h, b, bands);
                const int32_t end = step_band_first_row(h, b + 1, bands);
                ASSERT_LE(first, end) << "h " << h << " bands " << bands << " band " << b;
                const int64_t cells =
                    static_cast<int64_t>(end) * (end + 1) / 2 - static_cast<int64_t>(first) * (first + 1) / 2;
                const int64_t share = total / bands;
                EXPECT_LE(cells, share + 2 * (h + 1)) << "h " << h << " bands " << bands << " band " << b;
                EXPECT_GE(cells, share - 2 * (h + 1)) << "h " << h << " bands " << bands << " band " << b;
            }
        }
    }
}

TEST(ThreadedStep, SmallGridsStayOnOneThread) {
    WorkerPool pool(8);
    EXPECT_EQ(step_band_count(127, &pool), 1);
    EXPECT_EQ(step_band_count(1, &pool), 1);
    EXPECT_EQ(step_band_count(16383, &pool), 8 * BANDS_PER_THREAD);
    EXPECT_EQ(step_band_count(16383, nullptr), 1);
    pool.set_threads(1);
    EXPECT_EQ(step_band_count(16383, &pool), 1);
}

// Every odd N up to 161 puts the band boundaries of 1 to 25 bands on every row near the start of
// each vector path (rows 15 and 31) and lets bands be one row or empty; both ways of refreshing the
// ghosts at the bands' edges are taken, the bands' own near the grid's first and last rows too.
TEST(ThreadedStep, BandsMatchOneThreadAndTheFullGridForSmallSizes) {
    std::mt19937 random(14);
    int32_t splits_refreshing_edges[2] = {0, 0};  // by the caller, by the bands
    for (int32_t threads : kThreadCounts) {
        WorkerPool pool(threads);
        for (int32_t n = 1; n <= 161; n += 2)
            for (bool mirror : {false, true})
                for (int32_t bands : {threads, 3 * threads + 1}) {
                    if (bands > 1)
                        ++splits_refreshing_edges[step_bands_refresh_their_edges(n, bands) ? 1 : 0];
                    check_bands(n, mirror, bands, &pool, true, random);
                }
    }
    EXPECT_GT(splits_refreshing_edges[0], 0);
    EXPECT_GT(splits_refreshing_edges[1], 0);
}

// Sizes past the threshold, with the odd N on either side of a boundary moving by a row; the
// bands refresh their edges themselves there.
TEST(ThreadedStep, BandsMatchOneThreadAtLargeSizes) {
    std::mt19937 random(4095);
    for (int32_t threads : kThreadCounts) {
        WorkerPool pool(threads);
        if (threads > 1) {
            EXPECT_TRUE(step_bands_refresh_their_edges(1021, threads));
        }
        for (int32_t n : {1021, 1023, 1025})
            for (bool mirror : {false, true}) check_bands(n, mirror, threads, &pool, n == 1023, random);
        check_bands(4095, true, threads, &pool, false, random);
    }
}

// The step the program calls picks its bands itself and gives the one-thread result.
TEST(ThreadedStep, DispatchedStepMatchesOneThread) {
    std::mt19937 random(8);
    const int32_t n = 2047;
    OwnedOctant cur = make_octant(n), threaded = make_octant(n), single = make_octant(n);
    fill_random_octant(cur.get(), n, random);
    uint8_t rule[16];
    random_rule(rule, random);
    WorkerPool pool(8);
    ASSERT_GT(step_band_count(n, &pool), 1);
    step_octant(threaded.get(), cur.get(), n, rule, false, &pool);
    step_octant_in_bands(chosen_step_path(), single.get(), cur.get(), n, rule, false, 1, nullptr);
    EXPECT_EQ(octant_cells(threaded.get(), n), octant_cells(single.get(), n));
}

// The expansion on a pool writes every byte the plain expansion writes, for every thread count.
TEST(ThreadedStep, ExpansionOnThePoolMatchesThePlainOne) {
    std::mt19937 random(16);
    for (int32_t threads : kThreadCounts) {
        WorkerPool pool(threads);
        for (int32_t n : {127, 1023, 1025, 2047}) {
            OwnedOctant cells = make_octant(n);
            fill_random_octant(cells.get(), n, random);
            const size_t bytes = static_cast<size_t>(image_bytes(n, n));
            std::vector<uint8_t> expected(bytes, 0x5A), image(bytes, 0x5A);
            expand_octant_reference(expected.data(), cells.get(), n);
            expand_octant(image.data(), cells.get(), n, &pool);
            ASSERT_EQ(image, expected) << threads << " threads, N " << n;
        }
    }
}

// Some of the rows only: at least the rows asked for come out right, from either side of the centre.
TEST(ThreadedStep, ExpansionOfSomeRowsWritesThemAsTheWholeDoes) {
    std::mt19937 random(17);
    const int32_t n = 1023, h = n / 2;
    const ptrdiff_t stride = image_stride(n);
    OwnedOctant cells = make_octant(n);
    fill_random_octant(cells.get(), n, random);
    std::vector<uint8_t> expected(static_cast<size_t>(image_bytes(n, n)));
    expand_octant_reference(expected.data(), cells.get(), n);
    WorkerPool pool(3);
    for (auto [r_first, r_last] : {std::pair{0, 0}, {5, 40}, {17, 17}, {200, h}, {h, h}, {0, h}}) {
        std::vector<uint8_t> image(expected.size(), 0x5A);
        expand_octant_rows(image.data(), cells.get(), n, r_first, r_last, &pool);
        for (int32_t r = r_first; r <= r_last; ++r)
            for (int32_t row : {h + r, h - r})
                ASSERT_EQ(0,
                          std::memcmp(&image[row * stride], &expected[row * stride], static_cast<size_t>(n)))
                    << "rows " << r_first << " .. " << r_last << ", memory row " << row;
    }
}
