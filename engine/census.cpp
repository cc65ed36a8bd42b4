// A census case: the grid made from the case, its cycle searched and the orbit classified.
// SPDX-License-Identifier: MIT
#include "census.h"

#include <cstring>

#include "octant_store.h"

namespace vexilant {

// Turns a census case into an orbit's numbers and a class. A fresh grid takes the rule, mirror
// mode and start, find_cycle runs it up to the limit, and classify_orbit reads the period and end
// population. An early return leaves ok false and kind at NoCycle.
const char* orbit_class_name(OrbitClass kind) {
    switch (kind) {
        case OrbitClass::DiesOut:
            return "dies out";
        case OrbitClass::Fills:
            return "fills";
        case OrbitClass::Still:
            return "still";
        case OrbitClass::Oscillates:
            return "oscillates";
        case OrbitClass::NoCycle:
            break;
    }
    return "no cycle";
}

OrbitClass classify_orbit(const Cycle& cycle, int32_t grid_size) {
    if (!cycle.found) return OrbitClass::NoCycle;
    if (cycle.period > 1) return OrbitClass::Oscillates;
    // Only period 1 gets here, so one population describes the whole cycle: with N = 5, 25 live
    // cells fill the grid and 24 are still.
    if (cycle.population_end == 0) return OrbitClass::DiesOut;
    if (cycle.population_end == int64_t{grid_size} * grid_size) return OrbitClass::Fills;
    return OrbitClass::Still;
}

void rule_table_from_entries(uint16_t entries, RuleTable table) {
    std::memset(table, 0, sizeof(RuleTable));
    // Entries 0x00C sets table[2] and table[3] alone; bits 10 to 15 are dropped, which keeps those
    // table entries 0.
    for (int b = 0; b <= 9; ++b) table[b] = static_cast<uint8_t>((entries >> b) & 1);
}

CensusResult run_census_case(const CensusCase& one, WorkerPool* pool) {
    CensusResult result;
    Grid grid;
    if (!grid.allocate(one.grid_size)) return result;
    rule_table_from_entries(one.entries, grid.rule_table);
    grid.set_mirror(one.mirror);
    if (one.seeded)
        grid.randomize(one.seed);
    else
        grid.cur_cells[cell_index(0, 0)] = 1;
    result.cycle = find_cycle(grid, one.limit, pool, nullptr, true);
    // Memory short for the search's grids: reported, not classified.
    if (!result.cycle.found && result.cycle.steps == 0) return result;
    result.ok = true;
    result.kind = classify_orbit(result.cycle, one.grid_size);
    return result;
}

}  // namespace vexilant
