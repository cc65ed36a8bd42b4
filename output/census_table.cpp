// The census table's CSV and JSON texts and SQL statements, all made from its columns.
// SPDX-License-Identifier: MIT
#include "output/census_table.h"

using namespace vexilant;

std::string census_csv(const std::vector<CensusRowValues>& rows) {
    std::string text;
    for (int c = 0; c < CENSUS_COLUMN_COUNT; ++c) text += std::string(c > 0 ? "," : "") + CENSUS_COLUMNS[c].name;
    text += "\n";
    for (const CensusRowValues& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0) text += ",";
            if (!row[c].null) text += row[c].text;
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
            text += std::string(c > 0 ? ", " : "") + "\"" + CENSUS_COLUMNS[c].name + "\": ";
            if (v.null)
                text += "null";
            else if (CENSUS_COLUMNS[c].type == CensusType::Flag)
                text += v.text == "0" ? "false" : "true";
            else if (v.number)
                text += v.text;
            else
                text += "\"" + v.text + "\"";  // rule digits, B/S, class names, "centre": nothing to escape
        }
        text += r + 1 < rows.size() ? "},\n" : "}\n";
    }
    return text + "]\n";
}

std::string census_table_sql() {
    std::string columns, key;
    for (const CensusColumn& column : CENSUS_COLUMNS) {
        columns += std::string(column.name) + (column.type == CensusType::Text ? " TEXT" : " INTEGER") +
                   (column.nullable ? "" : " NOT NULL") + ", ";
        if (column.key) key += std::string(key.empty() ? "" : ", ") + column.name;
    }
    return "CREATE TABLE IF NOT EXISTS census (" + columns + "PRIMARY KEY (" + key + ")) WITHOUT ROWID";
}

std::string census_insert_sql() {
    std::string marks;
    for (int c = 0; c < CENSUS_COLUMN_COUNT; ++c) marks += c > 0 ? ",?" : "?";
    return "INSERT OR REPLACE INTO census VALUES (" + marks + ")";
}
