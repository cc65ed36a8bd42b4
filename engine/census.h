// One case of a rule census: a rule, size, boundary and start in, its orbit's numbers and class out.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api.h"
#include "orbit.h"
#include "refusal.h"
#include "user_values.h"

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
constexpr int ORBIT_CLASS_COUNT = 5;

// "dies out", "fills", "still", "oscillates", "no cycle".
VEXILANT_API const char* orbit_class_name(OrbitClass kind);

struct CensusResult {
    bool ok = false;  // false: the grid could not be made (memory short); the rest is empty
    Cycle cycle;      // found with its populations tracked
    OrbitClass kind = OrbitClass::NoCycle;
};

// Period 1 with no live cell is dying out, with every cell live filling, else still; a longer
// period oscillates; no cycle found within the limit is NoCycle.
VEXILANT_API OrbitClass classify_orbit(const Cycle& cycle, int32_t grid_size);

// Grows the case's orbit and classifies it, on pool (null: this thread). Deterministic: the same
// case gives the same result on every machine and thread count.
VEXILANT_API CensusResult run_census_case(const CensusCase& one, WorkerPool* pool = nullptr);

// What a census runs: every size, rule and start, with one cycle limit (0: default_cycle_limit of
// each size). A start is the centre cell (nullopt) or a seed of the random fill.
struct CensusPlan {
    std::vector<int32_t> sizes;  // odd
    std::vector<RuleChoice> rules;
    std::vector<std::optional<uint64_t>> starts = {std::nullopt};
    uint64_t limit = 0;
};

// The plan's cases in the table's order: sizes, then rules, then starts. OutOfRange when there
// would be more than a million, Empty when there are none.
VEXILANT_API Refusal census_cases(const CensusPlan& plan, std::vector<CensusCase>* cases);

// ---- The census table: one row per case, the same in every program and file form ----

// Text: written as text (a value may still be a number: a seed); Integer: a whole number; Flag: 0
// or 1 in a table, false or true in JSON and Python.
enum class CensusType : uint8_t { Text, Integer, Flag };

struct CensusColumn {
    const char* name;
    CensusType type;
    bool nullable;  // no value where no cycle was found
    bool key;       // part of the case's key: a table holds one row per key
};

constexpr int CENSUS_COLUMN_COUNT = 13;
// rule, rule_bs, size, mirror, seed, cycle_limit, preperiod, period, population, population_min,
// population_max, searched, class.
VEXILANT_API extern const CensusColumn CENSUS_COLUMNS[CENSUS_COLUMN_COUNT];

// One value of a row: its text, whether it is a number (bare in JSON) and whether it is missing.
struct CensusValue {
    std::string text;
    bool number = false;
    bool null = false;
    bool operator==(const CensusValue&) const = default;
};

// A row's values in column order. The seed is "centre" (text) or the seed's number.
VEXILANT_API std::vector<CensusValue> census_row_values(const CensusCase& one, const CensusResult& result);

// The values of the key columns of a case, in column order: what a table that already holds the
// case has in those columns.
VEXILANT_API std::vector<CensusValue> census_key_values(const CensusCase& one);

}  // namespace vexilant
