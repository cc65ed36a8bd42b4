// Generation step on every code path of the byte store and of the packed store, the two side by
// side at sizes from 1 to 32767 on one thread and on all, picture expansion, a plain full-grid
// stepper and a memory bandwidth yardstick; the grid value's step at small sizes.
//
// Every benchmark reports time_per_cell: the time per cell of the full N x N grid (in seconds with an
// SI prefix: 120p is 0.12 ns), so the rows can be compared as ratios within one run. With
// --benchmark_repetitions each also reports a "min" aggregate, the least disturbed repetition on a
// shared machine.
// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_start.h"
#include "bench/full_grid_stepper.h"
#include "engine/cell_picture.h"
#include "engine/generation_step.h"
#include "engine/grid.h"
#include "engine/image_expansion.h"
#include "engine/octant_store.h"
#include "engine/packed_rows.h"
#include "engine/packed_step.h"
#include "engine/packed_store.h"
#include "engine/step_paths.h"
#include "engine/worker_pool.h"

using namespace vexilant;

namespace {

const int64_t kSizes[] = {127, 1023, 4095, 16383};

void report_per_cell(benchmark::State& state, int32_t n) {
    state.counters["time_per_cell"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

double minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

void with_sizes(benchmark::internal::Benchmark* b) {
    for (int64_t n : kSizes) b->Arg(n);
    b->ComputeStatistics("min", minimum)->Unit(benchmark::kMicrosecond);
}

// One generation per iteration on `path` and one thread, the buffers exchanged as the run loop does.
void step_on_path(benchmark::State& state, StepPath path) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    OctantBuffer cur = alloc_octant(n), next = alloc_octant(n);
    fill_start_octant(cur, n);
    for (auto _ : state) {
        step_octant_in_bands(path, next, cur, n, RULE_12359, false, 1, nullptr);
        std::swap(cur, next);
        benchmark::ClobberMemory();
    }
    report_per_cell(state, n);
    free_octant(cur);
    free_octant(next);
}

// One generation per iteration of the step the program runs (the path chosen for this processor,
// on a worker pool of the given thread count), the buffers exchanged as the run loop does.
void time_program_step(benchmark::State& state, int32_t threads) {
    WorkerPool pool(threads);
    const int32_t n = static_cast<int32_t>(state.range(0));
    OctantBuffer cur = alloc_octant(n), next = alloc_octant(n);
    fill_start_octant(cur, n);
    StepLayout layout;  // kept between generations, as a grid keeps it
    step_octant(next, cur, n, RULE_12359, false, &pool, &layout);  // the workers start outside the timing
    std::swap(cur, next);
    for (auto _ : state) {
        step_octant(next, cur, n, RULE_12359, false, &pool, &layout);
        std::swap(cur, next);
        benchmark::ClobberMemory();
    }
    report_per_cell(state, n);
    free_octant(cur);
    free_octant(next);
}

void BM_StepGeneration(benchmark::State& state) { time_program_step(state, 0); }

// A packed store of fill_start_octant's cells.
PackedBuffer packed_start(int32_t n) {
    OctantBuffer bytes = alloc_octant(n);
    fill_start_octant(bytes, n);
    PackedBuffer packed = alloc_packed(n);
    pack_octant(packed, bytes, n);
    free_octant(bytes);
    return packed;
}

// One packed generation per iteration on `path`, in `bands` bands on pool (null: one thread).
void time_packed_step(benchmark::State& state, PackedPath path, WorkerPool* pool) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    PackedBuffer cur = packed_start(n), next = alloc_packed(n);
    const int32_t bands = packed_band_count(n, pool);
    step_packed_in_bands(path, next, cur, n, RULE_12359, false, bands, pool);  // the workers start here
    std::swap(cur, next);
    for (auto _ : state) {
        step_packed_in_bands(path, next, cur, n, RULE_12359, false, bands, pool);
        std::swap(cur, next);
        benchmark::ClobberMemory();
    }
    report_per_cell(state, n);
    free_packed(cur);
    free_packed(next);
}

void BM_ExpandPacked(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    PackedBuffer cells = packed_start(n);
    std::vector<uint8_t> image(static_cast<size_t>(image_bytes(n, n)));
    WorkerPool pool;
    for (auto _ : state) {
        expand_packed(image.data(), image_stride(n), cells, n, &pool);
        benchmark::ClobberMemory();
    }
    report_per_cell(state, n);
    free_packed(cells);
}

// What a generation cannot beat once the buffers outgrow the caches: one buffer copied into the
// other, the same bytes a generation reads and writes.
void BM_MemoryBandwidth(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const size_t bytes = static_cast<size_t>(octant_buffer_size(n));
    OctantBuffer from = alloc_octant(n), to = alloc_octant(n);
    fill_start_octant(from, n);
    for (auto _ : state) {
        std::memcpy(to, from, bytes);
        std::swap(from, to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    report_per_cell(state, n);
    free_octant(from);
    free_octant(to);
}

void BM_ExpandOctant(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    OctantBuffer cells = alloc_octant(n);
    fill_start_octant(cells, n);
    std::vector<uint8_t> image(static_cast<size_t>(image_bytes(n, n)));
    WorkerPool pool;
    for (auto _ : state) {
        expand_octant(image.data(), cells, n, &pool);
        benchmark::ClobberMemory();
    }
    report_per_cell(state, n);
    free_octant(cells);
}

// The full grid made from the same symmetric start as the octant benchmarks.
FullGridStepper full_grid_start(int32_t n) {
    FullGridStepper grid(n);
    OctantBuffer cells = alloc_octant(n);
    fill_start_octant(cells, n);
    const int32_t h = n / 2;
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c) {
            const int32_t a = r < h ? h - r : r - h, b = c < h ? h - c : c - h;
            grid.cell(r, c) = cells[cell_index(a < b ? a : b, a < b ? b : a)];
        }
    free_octant(cells);
    return grid;
}

// One full-grid generation per iteration, by the given stepper.
void time_full_grid(benchmark::State& state, void (FullGridStepper::*step)(const uint8_t*)) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    FullGridStepper grid = full_grid_start(n);
    for (auto _ : state) {
        (grid.*step)(RULE_12359);
        benchmark::ClobberMemory();
    }
    report_per_cell(state, n);
}

void BM_PlainFullGridStep(benchmark::State& state) { time_full_grid(state, &FullGridStepper::step); }

void BM_SlidingSumFullGridStep(benchmark::State& state) {
    time_full_grid(state, &FullGridStepper::step_sliding);
}

// The program's step with the worker pool at the given thread count (it splits a grid into as
// many bands as pay, none below the size where that pays), named BM_StepThreads/<threads>/<N>;
// <threads> "all" is every processor of the process.
void step_in_threads(benchmark::State& state, int32_t threads) { time_program_step(state, threads); }

const bool kThreadsRegistered = [] {
    const int32_t all = available_cores();
    for (int32_t threads : {1, 2, 4, 8, all}) {
        if (threads > all && threads != 1) continue;
        const std::string name =
            std::string("BM_StepThreads/") + (threads == all ? std::string("all") : std::to_string(threads));
        if (threads == all && (all == 1 || all == 2 || all == 4 || all == 8)) continue;
        with_sizes(benchmark::RegisterBenchmark(
            name.c_str(), [threads](benchmark::State& state) { step_in_threads(state, threads); }));
    }
    return true;
}();

// One benchmark per step path this processor runs, named BM_StepPath/<path>/<N>.
const bool kPathsRegistered = [] {
    StepPath paths[STEP_PATH_COUNT];
    const int32_t count = available_step_paths(paths);
    for (int32_t i = 0; i < count; ++i) {
        const StepPath path = paths[i];
        const std::string name = std::string("BM_StepPath/") + step_path_name(path);
        with_sizes(benchmark::RegisterBenchmark(
            name.c_str(), [path](benchmark::State& state) { step_on_path(state, path); }));
    }
    return true;
}();

// One benchmark per packed path this processor runs, named BM_PackedPath/<path>/<N>.
const bool kPackedPathsRegistered = [] {
    PackedPath paths[PACKED_PATH_COUNT];
    const int32_t count = available_packed_paths(paths);
    for (int32_t i = 0; i < count; ++i) {
        const PackedPath path = paths[i];
        const std::string name = std::string("BM_PackedPath/") + packed_path_name(path);
        with_sizes(benchmark::RegisterBenchmark(
            name.c_str(), [path](benchmark::State& state) { time_packed_step(state, path, nullptr); }));
    }
    return true;
}();

// The byte step and the packed step as the programs run them (each store's widest path, on a pool
// of 1 thread or of all), side by side: BM_ByteStep/<threads>/<N> and BM_PackedStep/<threads>/<N>.
const bool kStoresRegistered = [] {
    const int32_t all = available_cores();
    for (int32_t threads : {1, all}) {
        if (threads == all && all == 1) continue;
        const std::string count = threads == 1 ? "1" : "all";
        auto sizes = [](benchmark::internal::Benchmark* b) {
            for (int64_t n : {1, 3, 15, 63, 127, 1023, 4095, 16383, 32767}) b->Arg(n);
            b->ComputeStatistics("min", minimum)->Unit(benchmark::kMicrosecond)->UseRealTime();
        };
        sizes(benchmark::RegisterBenchmark(
            ("BM_ByteStep/" + count).c_str(),
            [threads](benchmark::State& state) { time_program_step(state, threads); }));
        sizes(benchmark::RegisterBenchmark(("BM_PackedStep/" + count).c_str(),
                                           [threads](benchmark::State& state) {
                                               WorkerPool pool(threads);
                                               time_packed_step(state, chosen_packed_path(), &pool);
                                           }));
    }
    return true;
}();

// One generation per iteration of Grid::step, as a program holding a grid value steps it: on this
// thread alone, and on a pool (which does not split a small grid). For the grid's own overhead
// around the step, at the sizes where it would show.
void time_grid_step(benchmark::State& state, WorkerPool* pool) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    Grid grid;
    grid.allocate(n);
    grid.set_rule("12359");
    grid.randomize(12359);
    grid.step(pool);  // anything made on the first step is made outside the timing
    for (auto _ : state) {
        grid.step(pool);
        benchmark::ClobberMemory();
    }
    report_per_cell(state, n);
}

void BM_GridStep(benchmark::State& state) { time_grid_step(state, nullptr); }

void BM_GridStepOnPool(benchmark::State& state) {
    WorkerPool pool;
    time_grid_step(state, &pool);
}

void with_small_sizes(benchmark::internal::Benchmark* b) {
    for (int64_t n : {7, 15, 31, 63, 127, 255}) b->Arg(n);
    b->ComputeStatistics("min", minimum)->Unit(benchmark::kNanosecond);
}

// The pool's own cost per job: an empty job of 2 bands per thread handed out and waited for,
// named BM_PoolEmptyJob/<threads>.
void empty_band(void*, int32_t, int32_t, int32_t) {}
void BM_PoolEmptyJob(benchmark::State& state) {
    const int32_t threads = static_cast<int32_t>(state.range(0));
    WorkerPool pool(threads);
    for (auto _ : state) pool.run(BANDS_PER_THREAD * threads, empty_band, nullptr);
}

}  // namespace

BENCHMARK(BM_PoolEmptyJob)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepGeneration)->Apply(with_sizes);
BENCHMARK(BM_MemoryBandwidth)->Apply(with_sizes);
BENCHMARK(BM_ExpandOctant)->Apply(with_sizes);
BENCHMARK(BM_ExpandPacked)->Apply(with_sizes);
BENCHMARK(BM_GridStep)->Apply(with_small_sizes);
BENCHMARK(BM_GridStepOnPool)->Apply(with_small_sizes);
BENCHMARK(BM_PlainFullGridStep)->Apply(with_sizes);
BENCHMARK(BM_SlidingSumFullGridStep)->Apply(with_sizes);
