// A census case: the grid made from the case, its cycle searched and the orbit classified.
// SPDX-License-Identifier: MIT
#include "census.h"

#include <cstring>

#include "octant_store.h"
#include "rule_notation.h"

namespace vexilant {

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
    if (cycle.population_end == 0) return OrbitClass::DiesOut;
    if (cycle.population_end == int64_t{grid_size} * grid_size) return OrbitClass::Fills;
    return OrbitClass::Still;
}

const CensusColumn CENSUS_COLUMNS[CENSUS_COLUMN_COUNT] = {
    {"rule", CensusType::Text, false, true},
    {"rule_bs", CensusType::Text, false, false},
    {"size", CensusType::Integer, false, true},
    {"mirror", CensusType::Flag, false, true},
    {"seed", CensusType::Text, false, true},
    {"cycle_limit", CensusType::Text, false, true},
    {"preperiod", CensusType::Integer, true, false},
    {"period", CensusType::Integer, true, false},
    {"population", CensusType::Integer, false, false},
    {"population_min", CensusType::Integer, false, false},
    {"population_max", CensusType::Integer, false, false},
    {"searched", CensusType::Integer, false, false},
    {"class", CensusType::Text, false, false},
};

namespace {

constexpr size_t CASE_LIMIT = 1000000;

CensusValue text_value(std::string text) { return {std::move(text), false, false}; }
CensusValue number_value(uint64_t number) { return {std::to_string(number), true, false}; }
CensusValue signed_value(int64_t number) { return {std::to_string(number), true, false}; }
CensusValue missing_number() { return {std::string(), true, true}; }

}  // namespace

Refusal census_cases(const CensusPlan& plan, std::vector<CensusCase>* cases) {
    cases->clear();
    const size_t count = plan.sizes.size() * plan.rules.size() * plan.starts.size();
    Refusal r;
    if (count == 0) {
        r.fault = Fault::Empty;
        r.detail = "a census needs at least one size, one rule and one start";
        return r;
    }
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
                one.limit = plan.limit > 0 ? plan.limit : default_cycle_limit(n);
                cases->push_back(one);
            }
    return r;
}

std::vector<CensusValue> census_key_values(const CensusCase& one) {
    RuleTable table;
    rule_table_from_entries(one.entries, table);
    return {text_value(rule_digits(table)), number_value(static_cast<uint64_t>(one.grid_size)),
            number_value(one.mirror ? 1 : 0), one.seeded ? number_value(one.seed) : text_value("centre"),
            number_value(one.limit)};
}

std::vector<CensusValue> census_row_values(const CensusCase& one, const CensusResult& result) {
    RuleTable table;
    rule_table_from_entries(one.entries, table);
    const Cycle& cycle = result.cycle;
    const std::vector<CensusValue> key = census_key_values(one);
    return {key[0],
            text_value(rule_to_bs(table)),
            key[1],
            key[2],
            key[3],
            key[4],
            cycle.found ? number_value(cycle.preperiod) : missing_number(),
            cycle.found ? number_value(cycle.period) : missing_number(),
            signed_value(cycle.population_end),
            signed_value(cycle.population_min),
            signed_value(cycle.population_max),
            number_value(cycle.searched),
            text_value(orbit_class_name(result.kind))};
}

CensusResult run_census_case(const CensusCase& one, WorkerPool* pool) {
    CensusResult result;
    Grid grid;
    if (!grid.allocate(one.grid_size)) return result;
    grid.set_rule_entries(one.entries);
    grid.set_mirror(one.mirror);
    if (one.seeded)
        grid.randomize(one.seed);
    else
        grid.set_cell(0, 0, true);
    result.cycle = find_cycle(grid, one.limit, pool, nullptr, true);
    // Memory short for the search's grids: reported, not classified.
    if (!result.cycle.found && result.cycle.steps == 0) return result;
    result.ok = true;
    result.kind = classify_orbit(result.cycle, one.grid_size);
    return result;
}

}  // namespace vexilant
