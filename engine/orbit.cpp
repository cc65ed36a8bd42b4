// The orbit of a grid: Brent's cycle search on whole states, the reduced generation, populations.
// SPDX-License-Identifier: MIT
#include "orbit.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "grid_access.h"
#include "packed_store.h"

namespace vexilant {

namespace {

// dst takes the cells (and ghosts, which the next step rewrites) of src, a buffer of the same
// grid size, without allocating.
void copy_cells(Grid* dst, const PackedWord* src, uint64_t generation) {
    std::memcpy(GridAccess::cur(*dst), src, packed_span_bytes(dst->size()));
    dst->set_generation(generation);
}

bool stop_set(const std::atomic<bool>* stop) {
    return stop != nullptr && stop->load(std::memory_order_relaxed);
}

}  // namespace

uint64_t default_cycle_limit(int32_t grid_size) {
    const uint64_t cells = static_cast<uint64_t>(grid_size) * static_cast<uint64_t>(grid_size);
    const uint64_t limit = (uint64_t{1} << 30) / (cells > 0 ? cells : 1);
    return limit < 1000 ? 1000 : limit > 1000000 ? 1000000 : limit;
}

CycleSearch::~CycleSearch() { release(); }

void CycleSearch::release() {
    free_packed(start_cells_);
    free_packed(previous_cells_);
    start_cells_ = previous_cells_ = nullptr;
    tortoise_.release();
    hare_.release();
}

bool CycleSearch::begin_growth(const Grid& start, uint64_t target, uint64_t limit) {
    if (!begin(start, std::min(limit, target), false)) return false;
    target_ = target;
    growing_ = true;
    return true;
}

bool CycleSearch::begin(const Grid& start, uint64_t limit, bool track_population) {
    release();
    cycle_ = Cycle{};
    phase_ = Phase::Ended;
    target_ = UINT64_MAX;
    growing_ = false;
    reached_ = false;
    if (start.empty()) return false;
    // Copies: the start is left as it is, and its step layout is not shared.
    tortoise_ = start;
    hare_ = start;
    const int32_t n = start.size();
    start_cells_ = alloc_packed(n);
    previous_cells_ = alloc_packed(n);
    if (tortoise_.empty() || hare_.empty() || start_cells_ == nullptr || previous_cells_ == nullptr) {
        release();  // memory short: nothing claimed
        return false;
    }
    const size_t bytes = packed_span_bytes(n);
    std::memcpy(start_cells_, GridAccess::cur(start), bytes);
    std::memcpy(previous_cells_, GridAccess::cur(start), bytes);
    tortoise_.set_generation(0);
    hare_.set_generation(0);
    previous_generation_ = 0;
    previous_held_ = false;
    limit_ = limit;
    power_ = lam_ = 1;
    spaced_ = 0;
    fresh_ = true;
    track_ = track_population;
    if (track_) cycle_.population_min = cycle_.population_max = start.population();
    phase_ = Phase::Meeting;
    return true;
}

// The search is over: a growth keeps its grids for its result, a plain search lets them go.
void CycleSearch::end_search() {
    phase_ = Phase::Ended;
    if (!growing_) release();
}

void CycleSearch::end_meeting(bool found) {
    cycle_.found = found;
    cycle_.searched = hare_.generation();
    if (!found) {
        cycle_.population_end = hare_.population();
        end_search();
        return;
    }
    cycle_.period = lam_;
    // Phase 2: a grid `period` generations ahead meets the one behind it first at the preperiod.
    // The phase before the present one ended without a meeting although its hare ran power / 2
    // generations past its tortoise; when period <= power / 2 that tortoise was therefore not yet in
    // the cycle, and the walk starts from it instead of from the start.
    const bool from_previous = previous_held_ && cycle_.period <= power_ / 2;
    const PackedWord* base = from_previous ? previous_cells_ : start_cells_;
    const uint64_t base_generation = from_previous ? previous_generation_ : 0;
    if (growing_) {
        // The second phase costs the period and twice the walk from the base to the cycle's start
        // (at most the hare's lead over the base), and the last stretch less than a period: when
        // stepping on to the target is no longer, the hare steps on instead.
        const uint64_t lead = hare_.generation() - base_generation;
        const uint64_t jump_cost =
            lead > (UINT64_MAX - 2 * cycle_.period) / 2 ? UINT64_MAX : 2 * cycle_.period + 2 * lead;
        if (target_ - hare_.generation() <= jump_cost) {
            cycle_.found = false;
            phase_ = Phase::Reaching;
            return;
        }
    }
    copy_cells(&tortoise_, base, base_generation);
    copy_cells(&hare_, base, base_generation);
    spaced_ = 0;
    phase_ = Phase::Spacing;
}

void CycleSearch::end_stopped() {
    // Phase 1 keeps what it has seen; a stop in phase 2 claims nothing.
    if (phase_ != Phase::Meeting) cycle_ = Cycle{};
    cycle_.found = false;
    cycle_.stopped = true;
    phase_ = Phase::Ended;
    release();
}

bool CycleSearch::advance(uint64_t steps, WorkerPool* pool, const std::atomic<bool>* stop) {
    uint64_t left = steps;
    while (phase_ != Phase::Ended) {
        switch (phase_) {
            case Phase::Meeting:
                // Phase 1 (Brent): the tortoise waits at generations 2^k - 1, the hare runs up to 2^k
                // generations ahead of it. Once the tortoise is in the cycle and 2^k >= period the
                // hare meets it, after exactly `period` generations: then lam is the period.
                if (!fresh_) {
                    if (tortoise_.same_cells(hare_)) {
                        end_meeting(true);
                        continue;
                    }
                    // Every cycle with preperiod + period <= limit has been met once the tortoise
                    // waits at or beyond the limit (so is in any such cycle, and 2^k > limit >=
                    // period) and the hare is limit generations ahead of it.
                    if ((tortoise_.generation() >= limit_ &&
                         hare_.generation() - tortoise_.generation() >= limit_) ||
                        hare_.generation() == UINT64_MAX || hare_.generation() == target_) {
                        if (growing_ && hare_.generation() != target_) {
                            // No cycle within the limit: the growth steps on from where the search is.
                            cycle_.searched = hare_.generation();
                            phase_ = Phase::Reaching;
                            continue;
                        }
                        reached_ = growing_;
                        end_meeting(false);
                        continue;
                    }
                }
                if (stop_set(stop)) {
                    cycle_.searched = hare_.generation();
                    cycle_.population_end = hare_.population();
                    end_stopped();
                    continue;
                }
                if (left == 0) return false;
                if (!fresh_ && power_ == lam_) {
                    std::swap(previous_cells_, GridAccess::cur(tortoise_));  // by pointer: no byte moves
                    previous_generation_ = tortoise_.generation();
                    previous_held_ = true;
                    copy_cells(&tortoise_, GridAccess::cur(hare_), hare_.generation());
                    power_ *= 2;
                    lam_ = 0;
                }
                hare_.step(pool);
                ++cycle_.steps;
                if (!fresh_) ++lam_;
                fresh_ = false;
                --left;
                if (track_) {
                    const int64_t live = hare_.population();
                    cycle_.population_min = std::min(cycle_.population_min, live);
                    cycle_.population_max = std::max(cycle_.population_max, live);
                }
                break;
            case Phase::Spacing:
                if (spaced_ == cycle_.period) {
                    phase_ = Phase::Walking;
                    continue;
                }
                if (stop_set(stop)) {
                    end_stopped();
                    continue;
                }
                if (left == 0) return false;
                hare_.step(pool);
                ++cycle_.steps;
                ++spaced_;
                --left;
                break;
            case Phase::Walking:
                if (tortoise_.same_cells(hare_)) {
                    cycle_.preperiod = tortoise_.generation();
                    cycle_.population_end = tortoise_.population();
                    end_search();
                    continue;
                }
                if (stop_set(stop)) {
                    end_stopped();
                    continue;
                }
                if (left == 0) return false;
                tortoise_.step(pool);
                hare_.step(pool);
                cycle_.steps += 2;
                left -= left < 2 ? left : 2;
                break;
            case Phase::Reaching:
                // A growth past its limit, or whose cycle closed near its target: the hare steps on,
                // unchecked.
                if (hare_.generation() == target_) {
                    reached_ = true;
                    end_search();
                    continue;
                }
                if (stop_set(stop)) {
                    end_stopped();
                    continue;
                }
                if (left == 0) return false;
                hare_.step(pool);
                ++cycle_.steps;
                --left;
                break;
            case Phase::Ended:
                break;
        }
    }
    return true;
}

Cycle find_cycle(const Grid& start, uint64_t limit, WorkerPool* pool, const std::atomic<bool>* stop,
                 bool track_population) {
    CycleSearch search;
    if (!search.begin(start, limit, track_population)) return Cycle{};
    search.advance(UINT64_MAX, pool, stop);
    return search.cycle();
}

bool OrbitGrowth::begin(const Grid& grid, uint64_t generations, uint64_t limit) {
    generations_ = generations;
    ahead_ = 0;
    walking_ = false;
    growth_ = Growth{};
    if (generations == 0) {
        growth_.reached = true;
        return true;
    }
    return search_.begin_growth(grid, generations, limit);
}

bool OrbitGrowth::advance(uint64_t steps, WorkerPool* pool, const std::atomic<bool>* stop) {
    if (growth_.reached || growth_.stopped) return true;
    if (!walking_) {
        if (!search_.advance(steps, pool, stop)) return false;
        const Cycle& cycle = search_.cycle_;
        growth_.steps = cycle.steps;
        growth_.searched = cycle.searched;
        if (cycle.stopped) {
            growth_.stopped = true;
            return true;
        }
        if (search_.reached_) {
            growth_.reached = true;
            return true;
        }
        // The cycle closed: its start is the tortoise's, and the target's cells are the reduced
        // generation's, less than a period on from it.
        growth_.by_cycle = true;
        growth_.cycle = cycle;
        ahead_ = reduced_generation(cycle, generations_) - cycle.preperiod;
        walking_ = true;
        steps = 0;  // a slice for the search, the next for the walk
    }
    const uint64_t now = std::min(steps, ahead_);
    const uint64_t done = search_.tortoise_.step(now, pool, stop);
    growth_.steps += done;
    ahead_ -= done;
    if (done != now) growth_.stopped = true;
    if (ahead_ == 0) growth_.reached = true;
    return growth_.reached || growth_.stopped;
}

uint64_t OrbitGrowth::grown() const {
    if (growth_.reached) return generations_;
    if (walking_) return generations_ - std::min(generations_, ahead_);
    // The search's second phase starts its grids again from an earlier generation: the way grown
    // is the furthest the first phase reached.
    const bool first_phase =
        search_.phase_ == CycleSearch::Phase::Meeting || search_.phase_ == CycleSearch::Phase::Reaching;
    return first_phase ? search_.hare_.generation() : search_.cycle_.searched;
}

Growth OrbitGrowth::finish(Grid* grid) {
    if (!growth_.reached) return growth_;
    if (generations_ > 0) {
        Grid& cells = growth_.by_cycle ? search_.tortoise_ : search_.hare_;
        std::swap(GridAccess::cur(*grid), GridAccess::cur(cells));  // by pointer: no byte moves
    }
    const uint64_t start = grid->generation();
    // The count saturates: a grid at generation 5 grown 2^64 - 1 more says 2^64 - 1.
    grid->set_generation(start > UINT64_MAX - generations_ ? UINT64_MAX : start + generations_);
    search_.release();
    generations_ = 0;
    return growth_;
}

Growth grow_in_orbit_time(Grid* grid, uint64_t generations, WorkerPool* pool, const std::atomic<bool>* stop,
                          const StepProgress& progress, uint64_t limit) {
    if (grid->empty()) return Growth{};
    OrbitGrowth growth;
    if (!growth.begin(*grid, generations, limit)) {
        // Memory short for the search: every generation stepped, on the grid itself.
        Growth stepped;
        Grid before = *grid;
        stepped.steps = stepped.searched = grid->step(generations, pool, stop);
        stepped.reached = stepped.steps == generations;
        stepped.stopped = !stepped.reached;
        if (stepped.stopped && !before.empty()) *grid = std::move(before);
        return stepped;
    }
    // Slices of about a tenth of a second's worth at any size, for the progress and the stop.
    const uint64_t cells = static_cast<uint64_t>(grid->size()) * static_cast<uint64_t>(grid->size());
    const uint64_t slice = std::max<uint64_t>(1, (uint64_t{1} << 26) / std::max<uint64_t>(cells, 1));
    while (!growth.advance(slice, pool, stop))
        if (progress) progress(growth.grown());
    const Growth done = growth.finish(grid);
    if (done.reached && progress) progress(generations);
    return done;
}

uint64_t reduced_generation(const Cycle& cycle, uint64_t generation) {
    if (!cycle.found || cycle.period == 0 || generation < cycle.preperiod) return generation;
    return cycle.preperiod + (generation - cycle.preperiod) % cycle.period;
}

bool jump_to_generation(Grid* grid, const Cycle& cycle, uint64_t generation, WorkerPool* pool,
                        const std::atomic<bool>* stop) {
    const uint64_t reduced = reduced_generation(cycle, generation);
    const uint64_t before = grid->generation();
    const uint64_t done = grid->step(reduced, pool, stop);
    if (done != reduced) return false;
    grid->set_generation(before + generation);
    return true;
}

std::vector<int64_t> record_population(Grid* grid, uint64_t generations, WorkerPool* pool,
                                       const std::atomic<bool>* stop, const StepProgress& progress) {
    std::vector<int64_t> series;
    if (grid->empty()) return series;
    series.reserve(static_cast<size_t>(generations) + 1);
    series.push_back(grid->population());
    for (uint64_t g = 0; g < generations && !stop_set(stop); ++g) {
        grid->step(pool);
        series.push_back(grid->population());
        if (progress) progress(g + 1);
    }
    return series;
}

std::vector<int64_t> population_series(const Grid& start, uint64_t generations, WorkerPool* pool,
                                       const std::atomic<bool>* stop, const StepProgress& progress) {
    Grid grid = start;
    return record_population(&grid, generations, pool, stop, progress);
}

}  // namespace vexilant
