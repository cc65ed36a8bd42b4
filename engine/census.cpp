// A census case: the grid made from the case, its cycle searched and the orbit classified.
// SPDX-License-Identifier: MIT
#include "census.h"

#include <cstring>

#include "octant_store.h"
#include "rule_notation.h"

namespace vexilant {

// Turns a census plan into cases, runs each case and lays its result out as table values.
// census_cases checks the plan and expands it to one case per size, rule and start;
// run_census_case grows a case's grid, has its cycle searched and passes the outcome to
// classify_orbit. The row and key functions then write case and result in the order of
// CENSUS_COLUMNS, which they must follow by position. No state is shared between cases.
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

// The period is tested before the populations because an orbit that blinks through an empty or
// full grid can end on either count and still oscillates. On a 5 x 5 grid with period 1, a final
// population of 0 dies out, 25 fills and 12 is still.
OrbitClass classify_orbit(const Cycle& cycle, int32_t grid_size) {
    if (!cycle.found) return OrbitClass::NoCycle;
    if (cycle.period > 1) return OrbitClass::Oscillates;
    if (cycle.population_end == 0) return OrbitClass::DiesOut;
    // Widened before multiplying: from N = 46341 on, the square no longer fits in 32 bits.
    if (cycle.population_end == int64_t{grid_size} * grid_size) return OrbitClass::Fills;
    return OrbitClass::Still;
}

// After name and type the flags are nullable, key and indexed. A column added or moved here needs
// the same change in census_row_values, and in census_key_values if it is a key.
const CensusColumn CENSUS_COLUMNS[CENSUS_COLUMN_COUNT] = {
    {"rule", CensusType::Text, false, true, false},
    {"rule_bs", CensusType::Text, false, false, false},
    {"size", CensusType::Integer, false, true, true},
    {"mirror", CensusType::Flag, false, true, false},
    {"seed", CensusType::Integer, true, true, false},
    {"cycle_limit", CensusType::Integer, false, true, false},
    {"preperiod", CensusType::Integer, true, false, false},
    {"period", CensusType::Integer, true, false, true},
    {"population", CensusType::Integer, false, false, false},
    {"population_min", CensusType::Integer, false, false, false},
    {"population_max", CensusType::Integer, false, false, false},
    {"searched", CensusType::Integer, false, false, false},
    {"class", CensusType::Text, false, false, true},
};

namespace {

constexpr size_t CASE_LIMIT = 1000000;

CensusValue text_value(std::string text) { return {false, 0, std::move(text)}; }
// Every number of a row is at most CENSUS_LARGEST_NUMBER: the seeds and limits by the plan, the
// cycle's numbers and populations by the limit and the grid.
CensusValue number_value(uint64_t number) { return {false, static_cast<int64_t>(number), {}}; }
// The number stays 0 and the text empty, so two missing values compare equal field by field.
CensusValue missing() { return {true, 0, {}}; }

// The caller's words carry the verb, as in "seeds are", so that the sentence reads right for one
// limit or many seeds.
Refusal too_large(uint64_t number, const char* what) {
    Refusal r;
    r.fault = Fault::OutOfRange;
    r.value = std::to_string(number);
    r.low = 0;
    r.high = CENSUS_LARGEST_NUMBER;
    r.detail = std::string("a census's ") + what +
               " at most 9223372036854775807 (2^63 - 1), the largest "
               "whole number its table holds";
    return r;
}

}  // namespace

Refusal census_cases(const CensusPlan& plan, std::vector<CensusCase>* cases) {
    // Emptied first, so a refused plan leaves no cases from an earlier call.
    cases->clear();
    const size_t count = plan.sizes.size() * plan.rules.size() * plan.starts.size();
    Refusal r;
    if (count == 0) {
        r.fault = Fault::Empty;
        r.detail = "a census needs at least one size, one rule and one start";
        return r;
    }
    // The product alone could wrap round to a small number, so each length is tested too: three
    // lengths of at most 10^6 multiply to at most 10^18, which 64 bits hold.
    if (count > CASE_LIMIT || plan.sizes.size() > CASE_LIMIT || plan.rules.size() > CASE_LIMIT ||
        plan.starts.size() > CASE_LIMIT) {
        r.fault = Fault::OutOfRange;
        r.value = std::to_string(plan.sizes.size()) + " x " + std::to_string(plan.rules.size()) + " x " +
                  std::to_string(plan.starts.size());
        r.low = 1;
        r.high = CASE_LIMIT;
        r.detail = "a census takes at most a million cases (sizes x rules x starts)";
        return r;
    }
    if (plan.limit > CENSUS_LARGEST_NUMBER) return too_large(plan.limit, "cycle limit is");
    // A centre start counts as 0 and passes, so *start is read only where a seed exists.
    for (const std::optional<uint64_t>& start : plan.starts)
        if (start.value_or(0) > CENSUS_LARGEST_NUMBER) return too_large(*start, "seeds are");
    cases->reserve(count);
    for (int32_t n : plan.sizes)
        for (const RuleChoice& rule : plan.rules)
            for (const std::optional<uint64_t>& start : plan.starts) {
                CensusCase one;
                one.entries = rule.entries;
                one.mirror = rule.mirror;
                one.grid_size = n;
                one.seeded = start.has_value();
                one.seed = start.value_or(0);
                // A plan limit of 0 is replaced here, size by size, so the case and its key column
                // carry the limit really used.
                one.limit = plan.limit > 0 ? plan.limit : default_cycle_limit(n);
                cases->push_back(one);
            }
    return r;
}

std::vector<CensusValue> census_key_values(const CensusCase& one) {
    RuleTable table;
    rule_table_from_entries(one.entries, table);
    const std::string digits = rule_digits(table);
    return {text_value(digits.empty() ? NO_RULE_TEXT : digits),
            number_value(static_cast<uint64_t>(one.grid_size)), number_value(one.mirror ? 1 : 0),
            one.seeded ? number_value(one.seed) : missing(), number_value(one.limit)};
}

std::vector<CensusValue> census_row_values(const CensusCase& one, const CensusResult& result) {
    RuleTable table;
    rule_table_from_entries(one.entries, table);
    const Cycle& cycle = result.cycle;
    // The key columns are taken from census_key_values, so a row and a lookup by key cannot
    // disagree; rule_bs goes in between the first two.
    const std::vector<CensusValue> key = census_key_values(one);
    return {key[0],
            text_value(rule_to_bs(table)),
            key[1],
            key[2],
            key[3],
            key[4],
            cycle.found ? number_value(cycle.preperiod) : missing(),
            cycle.found ? number_value(cycle.period) : missing(),
            {false, cycle.population_end, {}},
            {false, cycle.population_min, {}},
            {false, cycle.population_max, {}},
            number_value(cycle.searched),
            text_value(orbit_class_name(result.kind))};
}

// The result starts as not ok and NoCycle, and the early returns hand it back that way.
CensusResult run_census_case(const CensusCase& one, WorkerPool* pool, const std::atomic<bool>* stop) {
    CensusResult result;
    Grid grid;
    if (!grid.allocate(one.grid_size)) return result;
    grid.set_rule_entries(one.entries);
    grid.set_mirror(one.mirror);
    if (one.seeded)
        grid.randomize(one.seed);
    else
        grid.set_cell(0, 0, true);
    result.cycle = find_cycle(grid, one.limit, pool, stop, true);
    // Memory short for the search's grids, or stopped: reported, not classified.
    if (result.cycle.stopped || (!result.cycle.found && result.cycle.steps == 0)) return result;
    // A search that used up its limit also gets here, with steps above 0: its result is ok and its
    // class NoCycle.
    result.ok = true;
    result.kind = classify_orbit(result.cycle, one.grid_size);
    return result;
}

}  // namespace vexilant
