// A grid's orbit: population per generation, its exact cycle (Brent's search), the far future.
//
// A bounded grid has finitely many states and a deterministic step, so the orbit from any start
// runs into a cycle: generations preperiod .. preperiod + period - 1 repeat for ever. The search
// compares whole cell states (their packed words), never hashes, so a cycle it reports is one. It
// holds six packed cell buffers whatever the limit. Nothing here prints.
// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "api.h"
#include "grid.h"

namespace vexilant {

class WorkerPool;

/// What the search found about the orbit from its start (generation 0 is the start itself).
struct Cycle {
    bool found = false;      ///< false: no repeat among the generations searched
    uint64_t preperiod = 0;  ///< the first generation of the cycle (when found)
    uint64_t period = 0;     ///< its length, >= 1 (when found)
    uint64_t searched = 0;   ///< the last generation the search reached; the orbit is known up to it
    uint64_t steps = 0;      ///< generations stepped in all, both grids and both phases
    bool stopped = false;    ///< *stop was set: found is false and nothing is claimed
    /// The population at the preperiod (at `searched` when not found); with track_population also
    /// the least and most over generations 0 .. searched, which hold every distinct state of the
    /// orbit when it is found.
    int64_t population_end = 0;
    int64_t population_min = 0;  ///< the least population (with track_population)
    int64_t population_max = 0;  ///< the most population (with track_population)
};

/// Called now and then with the generations done so far.
using StepProgress = std::function<void(uint64_t done)>;

/// The cycle search's limit when the user gives none: one value per size for every front end.
/// About 2^30 cell updates, at least 1000 and at most 10^6 generations: 10^6 at N = 31 and below,
/// 270 532 at N = 63, 66 572 at N = 127, 1026 at N = 1023, 1000 from N = 1037 on.
VEXILANT_API uint64_t default_cycle_limit(int32_t grid_size);

/// Brent's search of one orbit, as a value that runs a slice at a time: a front end that must not
/// wait (the page between two frames) advances it by a few generations at a time, find_cycle runs
/// it to its end. It holds two grids and two buffers of cells (six packed cell buffers), whatever the
/// limit, and steps its own copies: the start it was begun from may change or go meanwhile.
class CycleSearch {
  public:
    CycleSearch() = default;
    VEXILANT_API ~CycleSearch();
    CycleSearch(const CycleSearch&) = delete;
    CycleSearch& operator=(const CycleSearch&) = delete;

    /// Begins the search of the orbit from start (its cells, rule and boundary; its generation count
    /// is not read) for every cycle with preperiod + period <= limit. False, and ended with nothing
    /// found, when memory is short or start is empty.
    VEXILANT_API bool begin(const Grid& start, uint64_t limit, bool track_population = false);

    /// Begins a growth to generation `target` of the orbit from start, in the orbit's own time: the
    /// search's hare is the growth, so it ends either with the hare at the target (reached()) or,
    /// when a cycle closes early enough that finding its start and jumping is the shorter way, with
    /// the cycle found. Past `limit` (every cycle with preperiod + period <= limit looked for) the
    /// hare steps on to the target unchecked. grow_in_orbit_time runs it. False as begin.
    VEXILANT_API bool begin_growth(const Grid& start, uint64_t target, uint64_t limit = UINT64_MAX);
    /// The growth ended with the hare at the target.
    bool reached() const { return reached_; }

    /// Steps the search on by about `steps` generations (both phases count, the last step of a slice
    /// may go one over), or until *stop is set between two generations. True once it has ended:
    /// found, not found within the limit, or stopped.
    VEXILANT_API bool advance(uint64_t steps, WorkerPool* pool = nullptr,
                              const std::atomic<bool>* stop = nullptr);

    bool ended() const { return phase_ == Phase::Ended; }  ///< found, not found, or stopped
    /// The answer once ended; before that, steps and searched so far.
    const Cycle& cycle() const { return cycle_; }

  private:
    enum class Phase : uint8_t { Ended, Meeting, Spacing, Walking, Reaching };
    friend class OrbitGrowth;
    void end_meeting(bool found);
    void end_stopped();
    void end_search();
    void release();

    Grid tortoise_, hare_;
    uint64_t* start_cells_ = nullptr;     // packed: the start, from which phase 2 may walk
    uint64_t* previous_cells_ = nullptr;  // packed: where the tortoise waited in the phase before its own
    uint64_t previous_generation_ = 0;
    bool previous_held_ = false;
    uint64_t limit_ = 0;
    uint64_t power_ = 1, lam_ = 1;
    uint64_t spaced_ = 0;  // phase 2: generations the hare is ahead so far
    bool fresh_ = true;    // phase 1 has not stepped yet
    bool track_ = false;
    uint64_t target_ = UINT64_MAX;  // a growth's target generation
    bool growing_ = false;          // a growth: its grids are kept at the end for its result
    bool reached_ = false;
    Cycle cycle_;
    Phase phase_ = Phase::Ended;
};

/// Searches the orbit from start (its cells, rule and boundary; its generation count is not read).
/// Every cycle with preperiod + period <= limit is found; found is false only when none is, though
/// a longer cycle met on the way is reported too. The search steps at most about 3 x limit
/// generations and, when it finds a cycle, less than 4 x (preperiod + period) (2.3 x on average over
/// 1600 orbits of small grids; phase 2 starts where the tortoise waited before). pool splits the
/// steps of large grids (null: this thread). stop, when set, ends the search between generations.
/// track_population adds one population pass per generation of the first phase (for the least and
/// most); without it the search costs the steps and a comparison of the cells per generation.
VEXILANT_API Cycle find_cycle(const Grid& start, uint64_t limit, WorkerPool* pool = nullptr,
                              const std::atomic<bool>* stop = nullptr, bool track_population = false);

/// The generation of the orbit with the same cells as `generation`: itself before the cycle, else
/// preperiod + (generation - preperiod) mod period. Exact for every 64-bit generation. The cycle must
/// be found.
VEXILANT_API uint64_t reduced_generation(const Cycle& cycle, uint64_t generation);

/// Steps grid, the start of the orbit cycle describes, to the cells of `generation` by stepping only
/// reduced_generation of it; grid->generation advances by `generation`. Returns false (grid left
/// part way, its generation count what it stepped) when stop was set first.
VEXILANT_API bool jump_to_generation(Grid* grid, const Cycle& cycle, uint64_t generation,
                                     WorkerPool* pool = nullptr, const std::atomic<bool>* stop = nullptr);

/// What a growth in the orbit's own time did.
struct Growth {
    bool reached = false;   ///< the grid holds the cells of the target generation
    bool stopped = false;   ///< *stop was set: the grid is as it was
    bool by_cycle = false;  ///< a cycle closed on the way and the rest of the way was its reduced count
    Cycle cycle;            ///< the cycle found (found true when by_cycle)
    uint64_t steps = 0;     ///< generations stepped in all: the search, its second phase, the last stretch
    uint64_t searched = 0;  ///< the orbit's generations looked at on the way (the growth's own progress)
};

/// A growth in the orbit's own time a slice at a time, for a front end that must not wait (the page
/// advances it between frames); grow_in_orbit_time runs one whole. It grows copies: the grid it
/// began from stays as it was until finish.
class OrbitGrowth {
  public:
    /// Begins growing (a copy of) grid on by `generations` generations, the search bounded by limit.
    /// False when memory is short for the search (the caller then steps every generation).
    VEXILANT_API bool begin(const Grid& grid, uint64_t generations, uint64_t limit = UINT64_MAX);
    /// Runs on by about `steps` generations, or until *stop is set: true once it has ended.
    VEXILANT_API bool advance(uint64_t steps, WorkerPool* pool = nullptr,
                              const std::atomic<bool>* stop = nullptr);
    /// Generations of the way grown so far, 0 .. generations: the growth's progress.
    VEXILANT_API uint64_t grown() const;
    /// Once ended: the target's cells into grid (the grid it began from), its count advanced by
    /// generations (saturating at 2^64 - 1), and what the growth did; a stopped growth leaves grid
    /// as it is.
    VEXILANT_API Growth finish(Grid* grid);

  private:
    CycleSearch search_;
    uint64_t generations_ = 0;
    uint64_t ahead_ = 0;  // after the cycle closed: generations from its start to the target's cells
    bool walking_ = false;
    Growth growth_;
};

/// Steps grid on by `generations` generations in the orbit's own time: the cycle search runs as the
/// growth, comparing each generation with the tortoise's, so an orbit that closes into a cycle costs
/// its own length (the preperiod, a few periods and the search's second phase) and a far generation
/// (10^18, 2^64 - 1) its reduced one, never more generations stepped than stepping all of the way
/// (the search's second phase is skipped when stepping on is shorter). With a limit, the search
/// looks for the cycles with preperiod + period <= limit and the growth steps on unchecked past it.
/// The grid's generation count advances by generations (saturating at 2^64 - 1). progress hears the
/// generations grown so far. A stop between two generations leaves the grid as it was (the search
/// works on copies) with stopped set. With too little memory for the search's four more buffers,
/// it steps every generation.
VEXILANT_API Growth grow_in_orbit_time(Grid* grid, uint64_t generations, WorkerPool* pool = nullptr,
                                       const std::atomic<bool>* stop = nullptr,
                                       const StepProgress& progress = {}, uint64_t limit = UINT64_MAX);

/// Population of the whole N x N grid at generations 0 .. generations of the orbit from start:
/// generations + 1 values, the first the start's own. stop, when set, ends it between two
/// generations (the series then ends there); progress (may be empty) hears each generation.
VEXILANT_API std::vector<int64_t> population_series(const Grid& start, uint64_t generations,
                                                    WorkerPool* pool = nullptr,
                                                    const std::atomic<bool>* stop = nullptr,
                                                    const StepProgress& progress = {});

/// The same, stepping grid itself, which is left at the last generation of the series.
VEXILANT_API std::vector<int64_t> record_population(Grid* grid, uint64_t generations,
                                                    WorkerPool* pool = nullptr,
                                                    const std::atomic<bool>* stop = nullptr,
                                                    const StepProgress& progress = {});

}  // namespace vexilant
