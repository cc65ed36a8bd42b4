// The orbit of a grid: Brent's cycle search on whole states, the reduced generation, populations.
// SPDX-License-Identifier: MIT
#include "orbit.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "octant_store.h"

namespace vexilant {

namespace {

// dst takes src's cells (and ghosts, which the next step rewrites) without allocating; both grids
// have the same size, rule and boundary.
void copy_cells(Grid* dst, const Grid& src) {
    std::memcpy(dst->cur_cells, src.cur_cells, static_cast<size_t>(octant_buffer_size(src.grid_size)));
    dst->generation = src.generation;
}

struct PopulationRange {
    bool on = false;
    int64_t low = 0;
    int64_t high = 0;
    void add(const Grid& grid) {
        if (!on) return;
        const int64_t live = grid.population();
        low = std::min(low, live);
        high = std::max(high, live);
    }
};

bool stop_set(const std::atomic<bool>* stop) {
    return stop != nullptr && stop->load(std::memory_order_relaxed);
}

}  // namespace

Cycle find_cycle(const Grid& start, uint64_t limit, WorkerPool* pool, const std::atomic<bool>* stop,
                 bool track_population) {
    Cycle cycle;
    if (start.empty()) return cycle;
    // Both grids are copies: the start is left as it is, and its step layout is not shared.
    Grid tortoise = start;
    Grid hare = start;
    // Where the tortoise waited in the phase before its present one: phase 2 starts there when it can.
    Grid previous = start;
    if (tortoise.empty() || hare.empty() || previous.empty()) return cycle;  // memory short: nothing claimed
    tortoise.generation = 0;
    hare.generation = 0;
    bool previous_held = false;

    PopulationRange range;
    if (track_population) {
        range.on = true;
        range.low = range.high = start.population();
    }
    // Phase 1 (Brent): the tortoise waits at generations 2^k - 1, the hare runs up to 2^k
    // generations ahead of it. Once the tortoise is in the cycle and 2^k >= period the hare meets
    // it, after exactly `period` generations: then lam is the period.
    uint64_t power = 1;
    uint64_t lam = 1;
    hare.step(pool);
    ++cycle.steps;
    range.add(hare);
    for (;;) {
        if (tortoise.same_cells(hare)) {
            cycle.found = true;
            break;
        }
        // Every cycle with preperiod + period <= limit has been met once the tortoise waits at or
        // beyond the limit (so is in any such cycle, and 2^k > limit >= period) and the hare is
        // limit generations ahead of it.
        if (tortoise.generation >= limit && hare.generation - tortoise.generation >= limit) break;
        if (hare.generation == UINT64_MAX || stop_set(stop)) {
            cycle.stopped = stop_set(stop);
            break;
        }
        if (power == lam) {
            std::swap(previous.cur_cells, tortoise.cur_cells);  // by pointer: no byte moves
            previous.generation = tortoise.generation;
            previous_held = true;
            copy_cells(&tortoise, hare);
            power *= 2;
            lam = 0;
        }
        hare.step(pool);
        ++cycle.steps;
        ++lam;
        range.add(hare);
    }
    cycle.searched = hare.generation;
    cycle.population_min = range.low;
    cycle.population_max = range.high;
    if (!cycle.found) {
        cycle.population_end = hare.population();
        return cycle;
    }
    cycle.period = lam;

    // Phase 2: a grid `period` generations ahead meets the one behind it first at the preperiod.
    // The phase before the present one ended without a meeting although its hare ran power / 2
    // generations past its tortoise; when period <= power / 2 that tortoise was therefore not yet in
    // the cycle, and the walk starts from it instead of from the start.
    const Grid& base = previous_held && cycle.period <= power / 2 ? previous : start;
    const uint64_t base_generation = &base == &start ? 0 : previous.generation;
    copy_cells(&tortoise, base);
    tortoise.generation = base_generation;
    copy_cells(&hare, base);
    hare.generation = base_generation;
    for (uint64_t g = 0; g < cycle.period; ++g) {
        if (stop_set(stop)) {
            cycle = Cycle{};
            cycle.stopped = true;
            return cycle;
        }
        hare.step(pool);
        ++cycle.steps;
    }
    while (!tortoise.same_cells(hare)) {
        if (stop_set(stop)) {
            cycle = Cycle{};
            cycle.stopped = true;
            return cycle;
        }
        tortoise.step(pool);
        hare.step(pool);
        cycle.steps += 2;
    }
    cycle.preperiod = tortoise.generation;
    cycle.population_end = tortoise.population();
    return cycle;
}

uint64_t reduced_generation(const Cycle& cycle, uint64_t generation) {
    if (!cycle.found || cycle.period == 0 || generation < cycle.preperiod) return generation;
    return cycle.preperiod + (generation - cycle.preperiod) % cycle.period;
}

bool jump_to_generation(Grid* grid, const Cycle& cycle, uint64_t generation, WorkerPool* pool,
                        const std::atomic<bool>* stop) {
    const uint64_t reduced = reduced_generation(cycle, generation);
    const uint64_t before = grid->generation;
    const uint64_t done = grid->step(reduced, pool, stop);
    if (done != reduced) return false;
    grid->generation = before + generation;
    return true;
}

std::vector<int64_t> population_series(const Grid& start, uint64_t generations, WorkerPool* pool) {
    std::vector<int64_t> series;
    Grid grid = start;
    if (grid.empty()) return series;
    series.reserve(static_cast<size_t>(generations) + 1);
    series.push_back(grid.population());
    for (uint64_t g = 0; g < generations; ++g) {
        grid.step(pool);
        series.push_back(grid.population());
    }
    return series;
}

}  // namespace vexilant
