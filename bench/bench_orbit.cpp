// The cycle search against plain stepping of the generations it needs, on one thread, at three sizes.
//
// Each orbit starts from the centre cell in a rule whose cycle comes early (13579: preperiod 0,
// period N / 2 + 1 or so) or late (0234: a long preperiod, period 4). The plain rows step
// preperiod + period generations, the search rows run find_cycle; both report time_per_generation
// of the cycle's preperiod + period, so their ratio is the search's cost.
// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#include "engine/grid.h"
#include "engine/orbit.h"

using namespace vexilant;

namespace {

Grid centre_start(int32_t n, const char* rule) {
    Grid grid;
    grid.allocate(n);
    grid.set_rule(rule);
    grid.set_cell(0, 0, true);
    return grid;
}

void report_per_generation(benchmark::State& state, uint64_t generations) {
    state.counters["time_per_generation"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(generations),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void plain_steps(benchmark::State& state, const char* rule) {
    const Grid start = centre_start(static_cast<int32_t>(state.range(0)), rule);
    const Cycle cycle = find_cycle(start, 1u << 20);
    const uint64_t needed = cycle.preperiod + cycle.period;
    for (auto _ : state) {
        Grid grid = start;
        grid.step(needed);
        benchmark::DoNotOptimize(grid.cell(0, 0));
    }
    report_per_generation(state, needed);
}

void cycle_search(benchmark::State& state, const char* rule, bool track_population) {
    const Grid start = centre_start(static_cast<int32_t>(state.range(0)), rule);
    Cycle cycle;
    for (auto _ : state) {
        cycle = find_cycle(start, 1u << 20, nullptr, nullptr, track_population);
        benchmark::DoNotOptimize(cycle.period);
    }
    state.counters["steps_per_generation"] =
        static_cast<double>(cycle.steps) / static_cast<double>(cycle.preperiod + cycle.period);
    report_per_generation(state, cycle.preperiod + cycle.period);
}

void BM_PlainSteps13579(benchmark::State& state) { plain_steps(state, "13579"); }
void BM_CycleSearch13579(benchmark::State& state) { cycle_search(state, "13579", false); }
void BM_CycleSearchWithPopulation13579(benchmark::State& state) { cycle_search(state, "13579", true); }
void BM_PlainSteps0234(benchmark::State& state) { plain_steps(state, "0234"); }
void BM_CycleSearch0234(benchmark::State& state) { cycle_search(state, "0234", false); }

}  // namespace

BENCHMARK(BM_PlainSteps13579)->Arg(127)->Arg(255)->Arg(1023)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CycleSearch13579)->Arg(127)->Arg(255)->Arg(1023)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CycleSearchWithPopulation13579)->Arg(127)->Arg(255)->Arg(1023)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSteps0234)->Arg(127)->Arg(255)->Arg(1023)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CycleSearch0234)->Arg(127)->Arg(255)->Arg(1023)->Unit(benchmark::kMillisecond);
