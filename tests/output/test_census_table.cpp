// Tests of the census table's forms: its SQL is the file format every program writes and reads,
// its CSV and JSON write each column by its type.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/census_table.h"

using namespace vexilant;

namespace {

// The typed table: a missing seed (the centre) keys as -1, which no seed is; the indexes of the
// questions asked of whole tables. The statements are the file format: a change is a new version
// of it, which an upgrade must take existing databases to.
TEST(CensusTable, StatementsAreTheTablesOwn) {
    EXPECT_EQ(
        census_schema_sql(),
        (std::vector<std::string>{
            "CREATE TABLE census (rule TEXT NOT NULL, rule_bs TEXT NOT NULL, size INTEGER NOT NULL, "
            "mirror INTEGER NOT NULL, seed INTEGER, cycle_limit INTEGER NOT NULL, preperiod INTEGER, "
            "period INTEGER, population INTEGER NOT NULL, population_min INTEGER NOT NULL, "
            "population_max INTEGER NOT NULL, searched INTEGER NOT NULL, class TEXT NOT NULL)",
            "CREATE UNIQUE INDEX census_case ON census (rule, size, mirror, ifnull(seed, -1), cycle_limit)",
            "CREATE INDEX census_size ON census (size)",
            "CREATE INDEX census_period ON census (period)",
            "CREATE INDEX census_class ON census (class)",
        }));
    EXPECT_EQ(census_insert_sql(), "INSERT OR REPLACE INTO census VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // The untyped table every earlier version made ("CREATE TABLE IF NOT EXISTS census (...)",
    // which sqlite_master keeps without IF NOT EXISTS): what an upgrade recognises.
    EXPECT_STREQ(
        CENSUS_TABLE_V1_SQL,
        "CREATE TABLE census ("
        "rule TEXT NOT NULL, rule_bs TEXT NOT NULL, size INTEGER NOT NULL, mirror INTEGER NOT NULL, "
        "seed TEXT NOT NULL, cycle_limit TEXT NOT NULL, preperiod INTEGER, period INTEGER, "
        "population INTEGER NOT NULL, population_min INTEGER NOT NULL, population_max INTEGER NOT NULL, "
        "searched INTEGER NOT NULL, class TEXT NOT NULL, "
        "PRIMARY KEY (rule, size, mirror, seed, cycle_limit)) WITHOUT ROWID");
}

TEST(CensusTable, RowsInCsvAndJsonByColumnType) {
    CensusCase seeded{0b1000101110, true, 31, true, 7, 3000};
    CensusResult oscillating;
    oscillating.ok = true;
    oscillating.cycle.found = true;
    oscillating.cycle.preperiod = 12;
    oscillating.cycle.period = 4;
    oscillating.cycle.population_end = 40;
    oscillating.cycle.population_min = 1;
    oscillating.cycle.population_max = 90;
    oscillating.cycle.searched = 60;
    oscillating.kind = OrbitClass::Oscillates;
    CensusCase centre{0, false, 9, false, 0, 1000};
    CensusResult none;
    none.ok = true;
    none.cycle.population_end = 5;
    none.cycle.searched = 2000;
    const std::vector<CensusRowValues> rows = {census_row_values(seeded, oscillating),
                                               census_row_values(centre, none)};
    // The centre's seed and a cycle not found are missing: an empty field, null. The rule with
    // no block sum is "none", which every rule reader takes (an empty field would be missing).
    EXPECT_EQ(
        census_csv(rows),
        "rule,rule_bs,size,mirror,seed,cycle_limit,preperiod,period,population,population_min,population_max,"
        "searched,class\n"
        "12359,B1235/S01248,31,1,7,3000,12,4,40,1,90,60,oscillates\n"
        "none,B/S,9,0,,1000,,,5,0,0,2000,no cycle\n");
    EXPECT_EQ(
        census_json(rows),
        "[\n"
        "{\"rule\": \"12359\", \"rule_bs\": \"B1235/S01248\", \"size\": 31, \"mirror\": true, \"seed\": 7, "
        "\"cycle_limit\": 3000, \"preperiod\": 12, \"period\": 4, \"population\": 40, \"population_min\": 1, "
        "\"population_max\": 90, \"searched\": 60, \"class\": \"oscillates\"},\n"
        "{\"rule\": \"none\", \"rule_bs\": \"B/S\", \"size\": 9, \"mirror\": false, \"seed\": null, "
        "\"cycle_limit\": 1000, \"preperiod\": null, \"period\": null, \"population\": 5, "
        "\"population_min\": 0, "
        "\"population_max\": 0, \"searched\": 2000, \"class\": \"no cycle\"}\n"
        "]\n");
    // The key is the key columns' values, as a table holding the case has them.
    const std::vector<CensusValue> key = {
        {false, 0, "12359"}, {false, 31, ""}, {false, 1, ""}, {false, 7, ""}, {false, 3000, ""}};
    EXPECT_EQ(census_key_values(seeded), key);
    EXPECT_TRUE(census_key_values(centre)[3].null);
    RuleChoice read;
    EXPECT_FALSE(read_rule(census_key_values(centre)[0].text, MirrorChoice::Unset, &read));
    EXPECT_EQ(read, (RuleChoice{0, false}));
}

}  // namespace
