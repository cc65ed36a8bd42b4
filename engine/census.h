// One case of a rule census: a rule, size, boundary and start in, its orbit's numbers and class out.
// SPDX-License-Identifier: MIT
#pragma once

#include <compare>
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

/// One orbit to classify: the rule as a set of block sums, the grid and its start.
struct CensusCase {
    uint16_t entries = 0;   ///< bit b: block sum b gives a live cell
    bool mirror = false;    ///< mirror mode
    int32_t grid_size = 0;  ///< N, odd
    bool seeded = false;    ///< false: the single live centre cell; true: Grid::randomize(seed)
    uint64_t seed = 0;      ///< the seed of the fill, when seeded
    uint64_t limit = 0;     ///< find_cycle's limit
};

/// How an orbit ends, in the order a census sorts them.
enum class OrbitClass : uint8_t { DiesOut, Fills, Still, Oscillates, NoCycle };
constexpr int ORBIT_CLASS_COUNT = 5;  ///< the classes of OrbitClass

/// "dies out", "fills", "still", "oscillates", "no cycle".
VEXILANT_API const char* orbit_class_name(OrbitClass kind);

/// What run_census_case found about one case.
struct CensusResult {
    bool ok = false;  ///< false: the grid could not be made (memory short); the rest is empty
    Cycle cycle;      ///< found with its populations tracked
    OrbitClass kind = OrbitClass::NoCycle;  ///< how the orbit ends
};

/// Period 1 with no live cell is dying out, with every cell live filling, else still; a longer
/// period oscillates; no cycle found within the limit is NoCycle.
VEXILANT_API OrbitClass classify_orbit(const Cycle& cycle, int32_t grid_size);

/// Grows the case's orbit and classifies it, on pool (null: this thread). Deterministic: the same
/// case gives the same result on every machine and thread count. Once *stop is set (stop may be
/// null) the search ends between two generations and the result is not ok: a census that is
/// stopped keeps none of it.
VEXILANT_API CensusResult run_census_case(const CensusCase& one, WorkerPool* pool = nullptr,
                                          const std::atomic<bool>* stop = nullptr);

/// What a census runs: every size, rule and start, with one cycle limit (0: default_cycle_limit of
/// each size). A start is the centre cell (nullopt) or a seed of the random fill.
struct CensusPlan {
    std::vector<int32_t> sizes;                                    ///< odd
    std::vector<RuleChoice> rules;                                 ///< in the table's order
    std::vector<std::optional<uint64_t>> starts = {std::nullopt};  ///< nullopt: the centre cell
    uint64_t limit = 0;  ///< every case's cycle limit; 0: default_cycle_limit of its size
};

/// The largest seed and cycle limit a census takes, 2^63 - 1: its table's numbers are integers in
/// every form (SQLite's, JSON's, Python's and pandas' Int64 alike), so none is above it.
constexpr uint64_t CENSUS_LARGEST_NUMBER = 9223372036854775807u;

/// The plan's cases in the table's order: sizes, then rules, then starts. OutOfRange when there
/// would be more than a million (value "sizes x rules x starts"), or for a seed or the limit above
/// CENSUS_LARGEST_NUMBER (value: that number); Empty when there are none.
VEXILANT_API Refusal census_cases(const CensusPlan& plan, std::vector<CensusCase>* cases);

// ---- The census table: one row per case, the same in every program and file form ----

/// Text: written as text; Integer: a whole number; Flag: 0 or 1 in a table, false or true in JSON
/// and Python. Every value of a column has the column's type, or is missing where it may be.
enum class CensusType : uint8_t { Text, Integer, Flag };

/// One column of the census table, as every form of the table has it.
struct CensusColumn {
    const char* name;  ///< "rule", "rule_bs", ...
    CensusType type;   ///< the type of every value
    bool
        nullable;  ///< may be missing: the seed of the centre start, the cycle's numbers where none was found
    bool key;      ///< part of the case's key: a table holds one row per key
    bool indexed;  ///< a question asked of whole tables (how many of a class, of a period, at a size)
};

constexpr int CENSUS_COLUMN_COUNT = 13;  ///< the columns of CENSUS_COLUMNS
/// rule, rule_bs, size, mirror, seed, cycle_limit, preperiod, period, population, population_min,
/// population_max, searched, class.
VEXILANT_API extern const CensusColumn CENSUS_COLUMNS[CENSUS_COLUMN_COUNT];

/// One value of a row, of its column's type: text for Text, number for Integer and Flag (0 or 1);
/// null where it is missing.
struct CensusValue {
    bool null = false;                                    ///< missing: the other fields are not read
    int64_t number = 0;                                   ///< an Integer or Flag column's value
    std::string text;                                     ///< a Text column's value
    bool operator==(const CensusValue&) const = default;  ///< every field equal
};

/// A row's values in column order. The rule is its digits (NO_RULE_TEXT for the rule with none,
/// which read_rule reads back), the seed missing for the centre start.
VEXILANT_API std::vector<CensusValue> census_row_values(const CensusCase& one, const CensusResult& result);

/// The values of the key columns of a case, in column order: what a table that already holds the
/// case has in those columns.
VEXILANT_API std::vector<CensusValue> census_key_values(const CensusCase& one);

}  // namespace vexilant
