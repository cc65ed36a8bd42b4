// Generation step and picture expansion at three grid sizes, beside a plain full-grid stepper.
//
// Every benchmark reports time_per_cell: the time per cell of the full N x N grid (in seconds with an
// SI prefix: 120p is 0.12 ns), so the rows can be compared as ratios within one run.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/full_grid_stepper.h"
#include "core/generation_step.h"
#include "core/image_expansion.h"
#include "core/octant_store.h"
#include "display/cell_image.h"

namespace {

const uint8_t kRule12359[16] = {0, 1, 1, 1, 0, 1, 0, 0, 0, 1};

void fill_octant(OctantBuffer cells, int32_t n) {
    std::mt19937 random(12359);
    for (int32_t y = 0; y <= n / 2; ++y)
        for (int32_t x = 0; x <= y; ++x) cells[cell_index(x, y)] = static_cast<uint8_t>(random() & 1);
}

void report_per_cell(benchmark::State& state, int32_t n) {
    state.counters["time_per_cell"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * n * n,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StepGeneration(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    OctantBuffer cur = alloc_octant(n), next = alloc_octant(n);
    fill_octant(cur, n);
    for (auto _ : state) {
        step_octant(next, cur, n, kRule12359, false);
        std::swap(cur, next);
        benchmark::ClobberMemory();
    }
    report_per_cell(state, n);
    free_octant(cur);
    free_octant(next);
}

void BM_ExpandOctant(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    OctantBuffer cells = alloc_octant(n);
    fill_octant(cells, n);
    std::vector<uint8_t> image(static_cast<size_t>(image_bytes(n, n)));
    for (auto _ : state) {
        expand_octant(image.data(), cells, n);
        benchmark::ClobberMemory();
    }
    report_per_cell(state, n);
    free_octant(cells);
}

void BM_PlainFullGridStep(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    FullGridStepper grid(n);
    std::mt19937 random(12359);
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c) grid.cell(r, c) = static_cast<uint8_t>(random() & 1);
    for (auto _ : state) {
        grid.step(kRule12359);
        benchmark::ClobberMemory();
    }
    report_per_cell(state, n);
}

}  // namespace

BENCHMARK(BM_StepGeneration)->Arg(127)->Arg(1023)->Arg(4095);
BENCHMARK(BM_ExpandOctant)->Arg(127)->Arg(1023)->Arg(4095);
BENCHMARK(BM_PlainFullGridStep)->Arg(127)->Arg(1023)->Arg(4095);
