// The census table in its file forms: CSV and JSON text, and the SQLite statements of its table.
// Every program that writes a census writes these, so a file either made reads the same.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "engine/census.h"

using CensusRowValues = std::vector<vexilant::CensusValue>;  // one row, in column order

// A header line of the column names, then one line per row; a missing value is an empty field.
std::string census_csv(const std::vector<CensusRowValues>& rows);

// An array of one object per row, one row a line: numbers bare, flags true or false, missing
// values null, the rest as strings.
std::string census_json(const std::vector<CensusRowValues>& rows);

// The SQLite table `census` made from the columns (IF NOT EXISTS, keyed by the case, WITHOUT
// ROWID), and the statement that adds or replaces one row of all its columns.
std::string census_table_sql();
std::string census_insert_sql();
