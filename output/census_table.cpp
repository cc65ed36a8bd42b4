// The census table's CSV and JSON texts and SQL statements, all made from its columns.
// SPDX-License-Identifier: MIT
#include "output/census_table.h"

using namespace vexilant;

namespace {

// A present value as CSV and JSON write it: its digits, or its text; a flag as 0 or 1.
std::string value_text(const CensusValue& value, const CensusColumn& column) {
    return column.type == CensusType::Text ? value.text : std::to_string(value.number);
}

}  // namespace

std::string census_csv(const std::vector<CensusRowValues>& rows) {
    std::string text;
    for (int c = 0; c < CENSUS_COLUMN_COUNT; ++c)
        text += std::string(c > 0 ? "," : "") + CENSUS_COLUMNS[c].name;
    text += "\n";
    for (const CensusRowValues& row : rows) {
        // A row shorter than the column list gives fewer fields, and values beyond the list are
        // dropped.
        for (size_t c = 0; c < row.size() && c < static_cast<size_t>(CENSUS_COLUMN_COUNT); ++c) {
            if (c > 0) text += ",";
            // Text goes in unquoted, which relies on values holding no comma, quote or line break.
            // A missing value still gets its comma, so later fields stay in their columns.
            if (!row[c].null) text += value_text(row[c], CENSUS_COLUMNS[c]);
        }
        text += "\n";
    }
    return text;
}

std::string census_json(const std::vector<CensusRowValues>& rows) {
    std::string text = "[\n";
    for (size_t r = 0; r < rows.size(); ++r) {
        const CensusRowValues& row = rows[r];
        text += "{";
        for (size_t c = 0; c < row.size() && c < static_cast<size_t>(CENSUS_COLUMN_COUNT); ++c) {
            const CensusValue& v = row[c];
            const CensusColumn& column = CENSUS_COLUMNS[c];
            text += std::string(c > 0 ? ", " : "") + "\"" + column.name + "\": ";
            if (v.null)
                text += "null";
            else if (column.type == CensusType::Flag)
                text += v.number == 0 ? "false" : "true";
            else if (column.type == CensusType::Integer)
                text += std::to_string(v.number);
            else
                text += "\"" + v.text + "\"";  // rule digits, B/S, class names: nothing to escape
        }
        // JSON allows no comma after the last element; with no rows the result is just the two
        // brackets.
        text += r + 1 < rows.size() ? "},\n" : "}\n";
    }
    return text + "]\n";
}

std::vector<std::string> census_schema_sql() {
    std::string columns, key;
    std::vector<std::string> indexes;
    // One pass fills the column list, the key and the per-column indexes, so all three follow
    // CENSUS_COLUMNS and its order.
    for (const CensusColumn& column : CENSUS_COLUMNS) {
        const std::string name = column.name;
        columns += std::string(columns.empty() ? "" : ", ") + name +
                   (column.type == CensusType::Text ? " TEXT" : " INTEGER") +
                   (column.nullable ? "" : " NOT NULL");
        // A missing value of a key column (only the seed, an integer never negative) keys as -1.
        if (column.key)
            key +=
                std::string(key.empty() ? "" : ", ") + (column.nullable ? "ifnull(" + name + ", -1)" : name);
        if (column.indexed) indexes.push_back("CREATE INDEX census_" + name + " ON census (" + name + ")");
    }
    // The table comes first because each index names it. The indexed expression is ifnull(seed,
    // -1), so two rows that differ in nothing but both having a NULL seed collide.
    std::vector<std::string> statements = {"CREATE TABLE census (" + columns + ")",
                                           "CREATE UNIQUE INDEX census_case ON census (" + key + ")"};
    statements.insert(statements.end(), indexes.begin(), indexes.end());
    return statements;
}

// Picks columns by the same flag as the unique index in census_schema_sql, but gives bare names,
// without the ifnull wrapper.
std::vector<std::string> census_key_columns() {
    std::vector<std::string> names;
    for (const CensusColumn& column : CENSUS_COLUMNS)
        if (column.key) names.push_back(column.name);
    return names;
}

std::string census_insert_sql() {
    std::string marks;
    // One mark per column, so three columns would give ?,?,?. The statement names no columns, so
    // values must be bound in CENSUS_COLUMNS order.
    for (int c = 0; c < CENSUS_COLUMN_COUNT; ++c) marks += c > 0 ? ",?" : "?";
    // REPLACE acts through the unique index census_case: a row with the same key is deleted and
    // the new one inserted, so without that index duplicates would pile up.
    return "INSERT OR REPLACE INTO census VALUES (" + marks + ")";
}

// Spelled out rather than built from CENSUS_COLUMNS, because it describes tables that already
// exist: a change to the current columns must not alter it.
const char* const CENSUS_TABLE_V1_SQL =
    "CREATE TABLE census (rule TEXT NOT NULL, rule_bs TEXT NOT NULL, size INTEGER NOT NULL, mirror INTEGER "
    "NOT NULL, "
    "seed TEXT NOT NULL, cycle_limit TEXT NOT NULL, preperiod INTEGER, period INTEGER, population INTEGER "
    "NOT NULL, "
    "population_min INTEGER NOT NULL, population_max INTEGER NOT NULL, searched INTEGER NOT NULL, class TEXT "
    "NOT NULL, "
    "PRIMARY KEY (rule, size, mirror, seed, cycle_limit)) WITHOUT ROWID";

std::string census_upgrade_select_sql(const std::string& table) {
    // Seed 'centre' becomes NULL and '42' becomes 42. CAST does not fail on bad text, it turns
    // 'abc' into 0, so rows that census_upgrade_blocker_sql finds must be ruled out first. The
    // column list is written by hand and does not follow CENSUS_COLUMNS. The table name is spliced
    // in unquoted and has to be a valid SQL name as it stands.
    return "SELECT CASE rule WHEN '' THEN '" + std::string(NO_RULE_TEXT) +
           "' ELSE rule END AS rule, rule_bs, size, mirror, "
           "CASE seed WHEN 'centre' THEN NULL ELSE CAST(seed AS INTEGER) END AS seed, "
           "CAST(cycle_limit AS INTEGER) AS cycle_limit, "
           "preperiod, period, population, population_min, population_max, searched, class FROM " +
           table;
}

std::string census_upgrade_blocker_sql() {
    // A whole number's text reads back as itself only when it has no sign, no leading zero and
    // fits in 64 bits (a larger one casts to 2^63 - 1).
    auto integer = [](const char* name) {
        const std::string n = name;
        // '007' casts to 7 and reads back as '7', so it fails the comparison; '-5' already fails
        // the GLOB test on its sign. The outer parentheses let a NOT in front cover the whole
        // test, not just its first part.
        return "(" + n + " <> '' AND " + n + " NOT GLOB '*[^0-9]*' AND CAST(CAST(" + n +
               " AS INTEGER) AS TEXT) = " + n + ")";
    };
    // Only the seed may be 'centre'; a cycle limit has to be a number. The top-level OR means that
    // a caller joining this to another condition with AND must put it in parentheses.
    return "NOT (seed = 'centre' OR " + integer("seed") + ") OR NOT " + integer("cycle_limit");
}
