// The census's SQLite database, for the renderer and the Python census alike: made whole or not at
// all, checked before it is trusted, upgraded from the untyped table, read, and added to.
// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "output/census_table.h"

struct sqlite3;
struct sqlite3_stmt;

// An open census database; the caller owns it, and any number may be open at once.
struct CensusDatabase {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;  // census_insert_sql, prepared once
    std::string path;
    bool writable = false;
    bool upgraded = false;  // the file held the untyped table, and now holds the typed one
    std::string source;     // what the rows are read from: "census", or the upgrade's SELECT of it
    CensusDatabase() = default;
    CensusDatabase(const CensusDatabase&) = delete;
    CensusDatabase& operator=(const CensusDatabase&) = delete;
    ~CensusDatabase();
};

// Opens path's census table. Every refusal leaves the file as it was, and is a message naming the
// file, as "Cannot write <path>: <why>" (read-only: "Cannot read"):
//   - a name that does not exist (writable only): the database is made beside it under another
//     name and given the name only when whole, so a full disk or a kill leaves no file;
//   - a database whose quick_check fails, or a file that is no database: refused with the reason;
//   - a table census that is not Vexilant's (its columns, types or key differ): refused, saying so;
//   - the untyped table of earlier versions: upgraded in place in one transaction (writable), or
//     read as the typed one (read-only); rows whose seed or limit no integer holds stop it;
//   - no table census: made (writable), refused (read-only);
//   - a folder this user may not write, which SQLite needs for the journal beside the file:
//     refused, saying so.
// Writable, the journal is WAL: each batch's commit survives a kill right after it.
std::string census_database_open(CensusDatabase* d, const std::string& path, bool writable);

// Calls each with the values of columns (names of census columns, in that order) of every row.
std::string census_database_each(CensusDatabase* d, const std::vector<std::string>& columns,
                                 const std::function<void(const CensusRowValues&)>& each);

// Adds or replaces the rows (all columns, in column order) in one transaction: a kill leaves every
// batch before it whole and none of it.
std::string census_database_store(CensusDatabase* d, const std::vector<CensusRowValues>& rows);

// Closes the database (the destructor does too); "" or why the last of it could not be written.
std::string census_database_close(CensusDatabase* d);
