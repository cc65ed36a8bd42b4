// The store sweep: both steps timed in alternating batches at each size, with steady_clock.
// SPDX-License-Identifier: MIT
#include "bench/store_sweep.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "bench/bench_start.h"
#include "engine/generation_step.h"
#include "engine/grid_limits.h"
#include "engine/packed_step.h"
#include "engine/worker_pool.h"

using namespace vexilant;

namespace {

using Clock = std::chrono::steady_clock;

// Batches per store, alternating; and the time a batch aims at.
constexpr int BATCHES = 7;
// A target, not a limit: a step slower than this still runs once per batch.
constexpr double BATCH_SECONDS = 2e-4;

// Yields odd sizes only, ascending and without repeats. Odd offsets from an even p stay odd, and
// the sums below get their low bit set.
std::vector<int32_t> sweep_sizes() {
    std::vector<int32_t> sizes;
    for (int32_t n = 1; n <= 2047; n += 2) sizes.push_back(n);
    for (int32_t k = 12; k <= 15; ++k) {
        const int32_t p = 1 << k;
        // Sizes close around each power of two, 4096 to 32768. For p = 4096 they run from 3967 to
        // 4225.
        for (int32_t n : {p - 129, p - 65, p - 63, p - 3, p - 1, p + 1, p + 3, p + 63, p + 65, p + 129})
            if (n > 2047 && n <= MAX_GRID_SIZE) sizes.push_back(n);
        // Seven points spaced p / 8 apart: p = 4096, i = 1 gives 4608, made odd as 4609. A point
        // past the limit becomes the limit itself, so it can occur several times.
        for (int32_t i = 1; i < 8; ++i)
            sizes.push_back(((p + i * p / 8) | 1) > MAX_GRID_SIZE ? MAX_GRID_SIZE : (p + i * p / 8) | 1);
    }
    // unique removes only neighbouring equals, so the sort must come first.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

// Seconds per generation of step(): the least of the batches, each as many generations as
// `per_batch`.
template <class Step>
double batch_seconds(Step&& step, int64_t per_batch) {
    // Returns the mean over one batch; the caller takes the least of several. per_batch must be at
    // least 1, as it is the divisor.
    const Clock::time_point start = Clock::now();
    for (int64_t i = 0; i < per_batch; ++i) step();
    return std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(per_batch);
}

}  // namespace

int run_store_sweep(int threads) {
    WorkerPool pool(threads);
    double slowest = 1e300;
    int32_t slowest_size = 0;
    std::vector<int32_t> slower;
    std::printf("%7s %14s %14s %8s\n", "N", "byte ns", "packed ns", "ratio");
    for (const int32_t n : sweep_sizes()) {
        OctantBuffer bytes = alloc_octant(n), bytes_next = alloc_octant(n);
        PackedBuffer packed = alloc_packed(n), packed_next = alloc_packed(n);
        if (!bytes || !bytes_next || !packed || !packed_next) {
            std::fprintf(stderr, "store sweep: not enough memory for N = %d\n", static_cast<int>(n));
            return 1;
        }
        // Both stores get the same start cells, and packing must happen before byte_step first
        // exchanges the byte buffers.
        fill_start_octant(bytes, n);
        pack_octant(packed, bytes, n);
        StepLayout layout;
        // The captures are references, so each call continues from the generation the last one
        // left, across batches too.
        auto byte_step = [&] {
            step_octant(bytes_next, bytes, n, RULE_12359, false, &pool, &layout);
            std::swap(bytes, bytes_next);
        };
        auto packed_step = [&] {
            step_packed(packed_next, packed, n, RULE_12359, false, &pool);
            std::swap(packed, packed_next);
        };
        // Each store's batch length from a first, untimed-for-the-result run.
        const double byte_once = batch_seconds(byte_step, 3), packed_once = batch_seconds(packed_step, 3);
        // A first run of 1 ms per step gives 0.2, cut to 0 and raised to 1; one of 50 ns gives
        // about 4000 steps.
        const int64_t byte_batch = std::max<int64_t>(1, static_cast<int64_t>(BATCH_SECONDS / byte_once));
        const int64_t packed_batch = std::max<int64_t>(1, static_cast<int64_t>(BATCH_SECONDS / packed_once));
        double byte_best = 1e300, packed_best = 1e300;
        // Taking turns lets a slow spell of the machine fall on both stores rather than on one.
        for (int b = 0; b < BATCHES; ++b) {
            byte_best = std::min(byte_best, batch_seconds(byte_step, byte_batch));
            packed_best = std::min(packed_best, batch_seconds(packed_step, packed_batch));
        }
        const double ratio = byte_best / packed_best;
        std::printf("%7d %14.1f %14.1f %8.2f\n", static_cast<int>(n), byte_best * 1e9, packed_best * 1e9,
                    ratio);
        // Strictly less, so among equal ratios the smallest size is kept.
        if (ratio < slowest) {
            slowest = ratio;
            slowest_size = n;
        }
        // Tests the unrounded ratio: 0.996 prints as 1.00 and is still listed.
        if (ratio < 1) slower.push_back(n);
        free_octant(bytes);
        free_octant(bytes_next);
        free_packed(packed);
        free_packed(packed_next);
    }
    std::printf("slowest ratio %.2f at N = %d; sizes where the packed step is slower:", slowest,
                static_cast<int>(slowest_size));
    for (int32_t n : slower) std::printf(" %d", static_cast<int>(n));
    std::printf("%s\n", slower.empty() ? " none" : "");
    return 0;
}
