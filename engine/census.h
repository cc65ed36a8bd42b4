// One case of a rule census: a rule, size, boundary and start in, its orbit's numbers and class out.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "orbit.h"

namespace vexilant {

class WorkerPool;

// One orbit to classify: the rule as a set of block sums, the grid and its start.
struct CensusCase {
    uint16_t entries = 0;   // bit b: block sum b gives a live cell
    bool mirror = false;    // mirror mode
    int32_t grid_size = 0;  // N, odd
    bool seeded = false;    // false: the single live centre cell; true: fill_cells_from_seed(seed)
    uint64_t seed = 0;
    uint64_t limit = 0;  // find_cycle's limit
};

// How an orbit ends, in the order a census sorts them.
enum class OrbitClass : uint8_t { DiesOut, Fills, Still, Oscillates, NoCycle };

// "dies out", "fills", "still", "oscillates", "no cycle".
const char* orbit_class_name(OrbitClass kind);

struct CensusResult {
    bool ok = false;  // false: the grid could not be made (memory short); the rest is empty
    Cycle cycle;      // found with its populations tracked
    OrbitClass kind = OrbitClass::NoCycle;
};

// Period 1 with no live cell is dying out, with every cell live filling, else still; a longer
// period oscillates; no cycle found within the limit is NoCycle.
OrbitClass classify_orbit(const Cycle& cycle, int32_t grid_size);

// Grows the case's orbit and classifies it, on pool (null: this thread). Deterministic: the same
// case gives the same result on every machine and thread count.
CensusResult run_census_case(const CensusCase& one, WorkerPool* pool = nullptr);

// The rule table of a set of block sums.
void rule_table_from_entries(uint16_t entries, RuleTable table);

}  // namespace vexilant
