// The orbit: cycles checked against every earlier state, the far-future jump, populations, census.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "engine/cell_picture.h"
#include "engine/census.h"
#include "engine/grid.h"
#include "engine/grid_access.h"
#include "engine/orbit.h"
#include "engine/rule_notation.h"
#include "engine/worker_pool.h"
#include "support/full_grid_reference.h"

using namespace vexilant;

namespace {

// Compares the engine's cycle search, jumps and census with a slow model that steps the full grid
// and remembers each state. A table row gives rule, size, boundary and start; start_of turns it
// into a Grid, brute_orbit walks the model from that grid, and the tests then run the engine from
// the same start. Population series are instead checked by counting pixels of the expanded
// picture. The starting grid must stay at generation 0, because one start serves the model and the
// engine in turn.
struct OrbitCase {
    const char* rule;
    int32_t n;
    bool mirror;
    int64_t seed;  // -1: the centre cell
};

Grid start_of(const OrbitCase& c) {
    Grid grid;
    EXPECT_TRUE(grid.allocate(c.n));
    EXPECT_EQ(grid.set_rule(c.rule).fault, Fault::None) << c.rule;
    grid.set_mirror(c.mirror);
    if (c.seed < 0)
        grid.set_cell(0, 0, true);
    else
        grid.randomize(static_cast<uint64_t>(c.seed));
    return grid;
}

// The first repeat of the orbit on the full-grid model, each state compared with every earlier
// one: generation j equals the earlier generation i. found false when none up to `most`.
struct BruteOrbit {
    bool found = false;
    uint64_t preperiod = 0, period = 0;
    std::vector<std::vector<uint8_t>> states;  // generations 0 .. the first repeat (or most)
};

BruteOrbit brute_orbit(const Grid& start, uint64_t most) {
    BruteOrbit orbit;
    std::map<std::vector<uint8_t>, uint64_t> seen;
    FullGrid full = grid_from_octant(GridAccess::cur(start), start.size());
    for (uint64_t g = 0; g <= most; ++g) {
        const auto [at, fresh] = seen.emplace(full.cells, g);
        orbit.states.push_back(full.cells);
        if (!fresh) {
            orbit.found = true;
            orbit.preperiod = at->second;
            orbit.period = g - at->second;
            return orbit;
        }
        full = reference_step(full, start.rule(), start.mirror());
    }
    return orbit;
}

// A table of rules, sizes, boundaries and starts: dying, filling, still, blinking, long orbits.
const OrbitCase ORBIT_CASES[] = {
    {"", 7, false, -1},
    {"0123456789", 9, false, -1},
    {"12359", 7, false, -1},
    {"12359", 9, true, -1},
    {"1357", 11, false, -1},
    {"1357", 11, true, 5},
    {"0", 9, false, -1},
    {"09", 7, true, 3},
    {"1", 13, false, -1},
    {"2468", 9, false, 11},
    {"135", 15, true, -1},
    {"13579", 13, false, 2},
    {"01234", 11, false, 7},
    {"4569", 15, false, 1},
    {"123", 1, false, -1},
    {"1", 1, true, -1},
    {"0", 3, false, -1},
    {"1235", 13, true, 9},
    // Orbits of hundreds to thousands of generations before they repeat.
    {"12359", 13, false, -1},
    {"2345", 21, true, 1},
    {"125", 13, false, -1},
    {"1357", 21, false, 2},
    {"12359", 13, true, -1},
};

// The same limit goes to the model and to find_cycle. The model's loop includes g = most, so it
// finds a cycle exactly when preperiod + period is at most 4000.
constexpr uint64_t BRUTE_MOST = 4000;

}  // namespace

TEST(Orbit, CycleMatchesEveryEarlierStateCheck) {
    WorkerPool pool(3);
    int found_count = 0;
    for (const OrbitCase& c : ORBIT_CASES) {
        SCOPED_TRACE(std::string("rule ") + c.rule + " n " + std::to_string(c.n) + (c.mirror ? " m" : "") +
                     " seed " + std::to_string(c.seed));
        const Grid start = start_of(c);
        const BruteOrbit brute = brute_orbit(start, BRUTE_MOST);
        const Cycle cycle = find_cycle(start, BRUTE_MOST, &pool);
        EXPECT_EQ(start.generation(), 0u);  // the start is not touched
        if (brute.found) {
            ++found_count;
            ASSERT_TRUE(cycle.found);
            EXPECT_EQ(cycle.preperiod, brute.preperiod);
            EXPECT_EQ(cycle.period, brute.period);
            // Less than four steps for each generation the answer needs.
            EXPECT_LE(cycle.steps, 4 * (brute.preperiod + brute.period) + 4);
        } else if (cycle.found) {
            // A cycle longer than the limit met on the way is still a true one and starts later.
            EXPECT_GT(cycle.preperiod + cycle.period, BRUTE_MOST);
            Grid at = start;
            at.step(cycle.preperiod);
            Grid later = at;
            later.step(cycle.period);
            EXPECT_TRUE(at.same_cells(later));
        } else {
            EXPECT_LE(cycle.steps, 3 * BRUTE_MOST + 2);
        }
    }
    EXPECT_GE(found_count, 12);  // the table is mostly of orbits that end within the brute check
}

TEST(Orbit, LimitFindsEveryCycleThatFitsAndStopEnds) {
    const OrbitCase c = {"2345", 21, true, 1};
    const Grid start = start_of(c);
    const BruteOrbit brute = brute_orbit(start, BRUTE_MOST);
    ASSERT_TRUE(brute.found);
    const uint64_t needed = brute.preperiod + brute.period;
    // The limit is inclusive: a cycle with preperiod + period equal to it must still be found.
    const Cycle exact = find_cycle(start, needed);
    EXPECT_TRUE(exact.found);
    EXPECT_EQ(exact.period, brute.period);
    // Far below what the cycle needs: nothing, or the true cycle, never another answer.
    const Cycle short_limit = find_cycle(start, needed / 8);
    if (short_limit.found) {
        EXPECT_EQ(short_limit.period, brute.period);
    }
    EXPECT_LE(short_limit.steps, 3 * (needed / 8) + 2);

    // The flag is set before the call, so the search has to notice it and report stopped rather
    // than a cycle.
    std::atomic<bool> stop{true};
    const Cycle stopped = find_cycle(start, needed, nullptr, &stop);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.found);
}

// The search advanced a slice at a time, as the page runs it between frames, gives the whole
// search's answer, whatever the slices; it holds its own copies, so the start may go meanwhile.
TEST(Orbit, SearchInSlicesEqualsTheWholeSearch) {
    for (const OrbitCase& c : ORBIT_CASES) {
        SCOPED_TRACE(std::string("rule ") + c.rule + " n " + std::to_string(c.n));
        const Grid start = start_of(c);
        for (const uint64_t limit : {uint64_t{50}, BRUTE_MOST}) {
            const Cycle whole = find_cycle(start, limit, nullptr, nullptr, true);
            for (const uint64_t slice : {uint64_t{1}, uint64_t{7}, uint64_t{1000}}) {
                CycleSearch search;
                {
                    Grid copy = start;
                    ASSERT_TRUE(search.begin(copy, limit, true));
                }  // the start is gone: the search keeps its own copies
                int slices = 0;
                while (!search.advance(slice)) ++slices;
                const Cycle& sliced = search.cycle();
                EXPECT_EQ(std::make_tuple(sliced.found, sliced.preperiod, sliced.period, sliced.searched, sliced.steps,
                                          sliced.population_end, sliced.population_min, sliced.population_max),
                          std::make_tuple(whole.found, whole.preperiod, whole.period, whole.searched, whole.steps,
                                          whole.population_end, whole.population_min, whole.population_max))
                    << "slices of " << slice;
                // A slice of s generations steps at most s + 1 (a walk steps both grids).
                EXPECT_LE(whole.steps, (static_cast<uint64_t>(slices) + 1) * (slice + 1)) << slice;
                EXPECT_TRUE(search.ended());
            }
        }
    }
    CycleSearch empty;
    EXPECT_FALSE(empty.begin(Grid(), 10));
    EXPECT_TRUE(empty.ended());
}

// A growth in the orbit's own time has the cells stepping gives, for targets before the cycle, in
// it, just past the meeting and as far as 2^64 - 1, and costs the orbit's length, not the target's.
TEST(Orbit, GrowthInOrbitTimeEqualsSteppingTheReducedGeneration) {
    WorkerPool pool(2);
    for (const OrbitCase& c : ORBIT_CASES) {
        SCOPED_TRACE(std::string("rule ") + c.rule + " n " + std::to_string(c.n) + " seed " + std::to_string(c.seed));
        const Grid start = start_of(c);
        const BruteOrbit brute = brute_orbit(start, BRUTE_MOST);
        if (!brute.found) continue;
        const uint64_t mu = brute.preperiod, lambda = brute.period;
        for (const uint64_t target : {uint64_t{0}, uint64_t{1}, mu, mu + lambda, mu + 2 * lambda + 1, 3 * (mu + lambda),
                                      uint64_t{1000000000000000000}, UINT64_MAX}) {
            Grid grown = start;
            grown.set_generation(7);
            std::vector<uint64_t> heard;
            const Growth growth = grow_in_orbit_time(&grown, target, &pool, nullptr,
                                                     [&](uint64_t done) { heard.push_back(done); });
            ASSERT_TRUE(growth.reached) << target;
            EXPECT_EQ(grown.generation(), target > UINT64_MAX - 7 ? UINT64_MAX : 7 + target) << target;
            const uint64_t reduced = target < mu ? target : mu + (target - mu) % lambda;
            Grid stepped = start;
            stepped.step(reduced);
            EXPECT_TRUE(grown.same_cells(stepped)) << "target " << target << ", reduced " << reduced;
            EXPECT_LE(growth.steps, std::min<uint64_t>(target, 8 * (mu + lambda) + 8)) << target;
            if (target > 0) {
                EXPECT_EQ(heard.back(), target);
            }
            if (growth.by_cycle) {
                EXPECT_EQ(std::make_pair(growth.cycle.preperiod, growth.cycle.period), std::make_pair(mu, lambda));
            }
            // The same growth a slice of 3 at a time, as the page runs it; the grid waits meanwhile.
            Grid sliced = start;
            sliced.set_generation(7);
            OrbitGrowth slices;
            ASSERT_TRUE(slices.begin(sliced, target));
            uint64_t last = 0;
            while (!slices.advance(3)) {
                EXPECT_GE(slices.grown(), last);
                last = slices.grown();
            }
            EXPECT_TRUE(sliced.same_cells(start));
            const Growth ended = slices.finish(&sliced);
            EXPECT_TRUE(ended.reached);
            EXPECT_TRUE(sliced.same_cells(grown)) << "target " << target;
            EXPECT_EQ(sliced.generation(), grown.generation());
        }
    }
    // Stopped, the grid is as it was.
    const Grid start = start_of({"12359", 13, false, -1});
    Grid grid = start;
    std::atomic<bool> stop{true};
    const Growth stopped = grow_in_orbit_time(&grid, 1000000, nullptr, &stop);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.reached);
    EXPECT_TRUE(grid.same_cells(start));
    EXPECT_EQ(grid.generation(), start.generation());
}

TEST(Orbit, JumpEqualsSteppingTheReducedGeneration) {
    for (const OrbitCase& c : {OrbitCase{"1357", 11, true, 5}, OrbitCase{"0", 9, false, -1},
                               OrbitCase{"12359", 9, true, -1}, OrbitCase{"12359", 13, false, -1}}) {
        SCOPED_TRACE(c.rule);
        const Grid start = start_of(c);
        const BruteOrbit brute = brute_orbit(start, BRUTE_MOST);
        ASSERT_TRUE(brute.found);
        const Cycle cycle = find_cycle(start, BRUTE_MOST);
        for (const uint64_t g : {uint64_t{0}, brute.preperiod, uint64_t{1000000000000000000},
                                 uint64_t{999999999999999999}, UINT64_MAX}) {
            Grid jumped = start;
            ASSERT_TRUE(jump_to_generation(&jumped, cycle, g));
            EXPECT_EQ(jumped.generation(), g);
            // The brute orbit's state of generation g, by its own arithmetic in 128 bits.
            const unsigned __int128 wide = g;
            const uint64_t index =
                g < brute.preperiod
                    ? g
                    : static_cast<uint64_t>(brute.preperiod + (wide - brute.preperiod) % brute.period);
            EXPECT_EQ(grid_from_octant(GridAccess::cur(jumped), jumped.size()).cells, brute.states[index])
                << g;
        }
    }
}

TEST(Orbit, PopulationsAreCountsOfTheExpandedPicture) {
    WorkerPool pool(2);
    for (const OrbitCase& c : {OrbitCase{"12359", 63, false, -1}, OrbitCase{"1357", 31, true, 4},
                               OrbitCase{"0", 9, false, -1}, OrbitCase{"123", 1, false, -1}}) {
        const Grid start = start_of(c);
        const std::vector<int64_t> series = population_series(start, 40, &pool);
        // Generation 0 counts as an entry, so 40 steps give 41 populations.
        ASSERT_EQ(series.size(), 41u);
        Grid grid = start;
        std::vector<uint8_t> image(static_cast<size_t>(image_bytes(c.n, c.n)));
        for (size_t g = 0; g < series.size(); ++g) {
            // The count needs the whole picture, not the octant's bytes, because one octant cell
            // stands for up to eight pixels: (0, 0) for one, (1, 1) for four, (1, 2) for eight.
            // The loops stop at column n, which keeps row padding out of the sum.
            grid.expand(image.data());
            int64_t live = 0;
            for (int32_t row = 0; row < c.n; ++row)
                for (int32_t col = 0; col < c.n; ++col)
                    live += image[static_cast<size_t>(row) * image_stride(c.n) + col];
            EXPECT_EQ(series[g], live) << c.rule << " generation " << g;
            grid.step();
        }
    }
}

TEST(Census, ClassesAgreeWithTheBruteOrbit) {
    for (const OrbitCase& c : ORBIT_CASES) {
        const Grid start = start_of(c);
        const BruteOrbit brute = brute_orbit(start, BRUTE_MOST);
        if (!brute.found) continue;
        CensusCase one;
        RuleTable table;
        for (int b = 0; b <= 9; ++b)
            if (start.rule()[b]) one.entries |= static_cast<uint16_t>(1u << b);
        rule_table_from_entries(one.entries, table);
        EXPECT_EQ(std::vector<uint8_t>(table, table + 16),
                  std::vector<uint8_t>(start.rule(), start.rule() + 16));
        one.mirror = c.mirror;
        one.grid_size = c.n;
        one.seeded = c.seed >= 0;
        one.seed = static_cast<uint64_t>(c.seed);
        one.limit = BRUTE_MOST;
        const CensusResult result = run_census_case(one);
        ASSERT_TRUE(result.ok);
        int64_t low = INT64_MAX, high = 0, at_preperiod = 0;
        for (size_t g = 0; g < brute.states.size(); ++g) {
            int64_t live = 0;
            for (uint8_t cell : brute.states[g]) live += cell;
            low = std::min(low, live);
            high = std::max(high, live);
            if (g == brute.preperiod) at_preperiod = live;
        }
        EXPECT_EQ(result.cycle.population_min, low) << c.rule;
        EXPECT_EQ(result.cycle.population_max, high) << c.rule;
        EXPECT_EQ(result.cycle.population_end, at_preperiod) << c.rule;
        const OrbitClass expected = brute.period > 1            ? OrbitClass::Oscillates
                                    : at_preperiod == 0         ? OrbitClass::DiesOut
                                    : at_preperiod == c.n * c.n ? OrbitClass::Fills
                                                                : OrbitClass::Still;
        EXPECT_EQ(result.kind, expected) << c.rule << " " << orbit_class_name(result.kind);
    }
}
