// A grid's orbit: population per generation, its exact cycle (Brent's search), the far future.
//
// A bounded grid has finitely many states and a deterministic step, so the orbit from any start
// runs into a cycle: generations preperiod .. preperiod + period - 1 repeat for ever. The search
// compares whole cell states, never hashes, so a cycle it reports is one. It holds three grids
// (six octant buffers) whatever the limit. Nothing here prints or keeps state between calls.
// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "grid.h"

namespace vexilant {

class WorkerPool;

// What the search found about the orbit from its start (generation 0 is the start itself).
struct Cycle {
    bool found = false;      // false: no repeat among the generations searched
    uint64_t preperiod = 0;  // the first generation of the cycle (when found)
    uint64_t period = 0;     // its length, >= 1 (when found)
    uint64_t searched = 0;   // the last generation the search reached; the orbit is known up to it
    uint64_t steps = 0;      // generations stepped in all, both grids and both phases
    bool stopped = false;    // *stop was set: found is false and nothing is claimed
    // The population at the preperiod (at `searched` when not found); with track_population also
    // the least and most over generations 0 .. searched, which hold every distinct state of the
    // orbit when it is found.
    int64_t population_end = 0;
    int64_t population_min = 0;
    int64_t population_max = 0;
};

// Searches the orbit from start (its cells, rule and boundary; its generation count is not read).
// Every cycle with preperiod + period <= limit is found; found is false only when none is, though
// a longer cycle met on the way is reported too. The search steps at most about 3 x limit
// generations and, when it finds a cycle, less than 4 x (preperiod + period) (2.3 x on average over
// 1600 orbits of small grids; phase 2 starts where the tortoise waited before). pool splits the
// steps of large grids (null: this thread). stop, when set, ends the search between generations.
// track_population adds one population pass per generation of the first phase (for the least and
// most); without it the search costs the steps and a comparison of the cells per generation.
Cycle find_cycle(const Grid& start, uint64_t limit, WorkerPool* pool = nullptr,
                 const std::atomic<bool>* stop = nullptr, bool track_population = false);

// The generation of the orbit with the same cells as `generation`: itself before the cycle, else
// preperiod + (generation - preperiod) mod period. Exact for every 64-bit generation. The cycle must
// be found.
uint64_t reduced_generation(const Cycle& cycle, uint64_t generation);

// Steps grid, the start of the orbit cycle describes, to the cells of `generation` by stepping only
// reduced_generation of it; grid->generation advances by `generation`. Returns false (grid left
// part way, its generation count what it stepped) when stop was set first.
bool jump_to_generation(Grid* grid, const Cycle& cycle, uint64_t generation, WorkerPool* pool = nullptr,
                        const std::atomic<bool>* stop = nullptr);

// Population of the whole N x N grid at generations 0 .. generations of the orbit from start:
// generations + 1 values, the first the start's own.
std::vector<int64_t> population_series(const Grid& start, uint64_t generations, WorkerPool* pool = nullptr);

}  // namespace vexilant
