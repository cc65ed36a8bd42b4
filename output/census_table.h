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

// An array of one object per row, one row a line: integers bare, flags true or false, missing
// values null, text as strings.
std::string census_json(const std::vector<CensusRowValues>& rows);

// ---- The SQLite table `census` ----
//
// A rowid table of one typed column per census column (Text TEXT, Integer and Flag INTEGER, NOT
// NULL unless nullable), with a unique index on the key, census_case, that counts a missing seed
// (the centre start) as -1, as a seed is never negative: SQLite's unique indexes take every NULL
// for a value of its own, and a WITHOUT ROWID key holds none. An index of its own for each indexed
// column (census_class, ...) answers the common questions without reading the whole table.

// The statements that make the table and its indexes, in order, each as sqlite_master keeps it.
std::vector<std::string> census_schema_sql();

// The names of the key columns, in column order: what a row is one of per case.
std::vector<std::string> census_key_columns();

// The statement that adds or replaces one row of all the columns, by the key.
std::string census_insert_sql();

// The table of every database written before the columns were typed (seed and cycle_limit TEXT,
// the centre's seed 'centre', the rule with none ''), as sqlite_master keeps it. A database that
// holds it is upgraded: census_upgrade_sql is its rows as the current columns hold them.
extern const char* const CENSUS_TABLE_V1_SQL;

// "SELECT <each column's value as the current table holds it> FROM <table>" of a table of
// CENSUS_TABLE_V1_SQL; its rows are unchanged but for the rule with none, the seed and the limit.
std::string census_upgrade_select_sql(const std::string& table);

// A WHERE clause that finds the rows of a table of CENSUS_TABLE_V1_SQL whose seed or cycle limit
// no integer column holds (above 2^63 - 1, which earlier versions took): they stop an upgrade,
// which loses nothing.
std::string census_upgrade_blocker_sql();
