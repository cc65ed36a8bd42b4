// The census database: a new file made whole under another name, an existing one checked, its
// table recognised by its statements and upgraded in place, rows read and stored by the columns.
// SPDX-License-Identifier: MIT
#include "render/census_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "engine/quoted_text.h"
#include "output/file_write.h"

using namespace vexilant;

namespace {

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::string failed(const CensusDatabase& d, const std::string& why) {
    return std::string(d.writable ? "Cannot write " : "Cannot read ") + vexilant::shown_name(d.path) + ": " +
           why;
}

// SQLite's reason for the last failure on db, in the user's terms where SQLite's are misleading: a
// writable database in a folder that is not says "attempt to write a readonly database".
std::string reason(const CensusDatabase& d, sqlite3* db) {
    const int code = sqlite3_extended_errcode(db) & 0xFF;
    if (code == SQLITE_READONLY || code == SQLITE_CANTOPEN) {
        if (d.writable && access(d.path.c_str(), F_OK) == 0 && access(d.path.c_str(), W_OK) != 0)
            return "the file is read-only";
        const std::string folder = folder_of(d.path);
        if (access(folder.c_str(), W_OK) != 0)
            return "its folder " + vexilant::shown_name(folder) +
                   " must be writable too: SQLite keeps the database's journal (" +
                   vexilant::shown_name(d.path + "-wal") + " and -shm) beside it";
    }
    return sqlite3_errmsg(db);
}

bool exec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The text rows of a query (NULL as ""), or false.
bool text_rows(sqlite3* db, const std::string& sql, std::vector<std::vector<std::string>>* rows) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return false;
    int step;
    while ((step = sqlite3_step(s)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            const unsigned char* text = sqlite3_column_text(s, c);
            row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
        }
        rows->push_back(std::move(row));
    }
    sqlite3_finalize(s);
    return step == SQLITE_DONE;
}

void remove_database_files(const std::string& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) unlink((path + suffix).c_str());
}

// A new database at path, made and filled with the empty table under a hidden name beside it and
// then given the name, never over a file that appeared meanwhile (another census: its table is
// checked as any other). So a full disk, a folder that cannot be written or a kill leaves no file
// of that name, nor a 0-byte one that would later read as an empty database.
std::string make_new_database(const CensusDatabase& d) {
    const std::string folder = folder_of(d.path);
    const size_t slash = d.path.rfind('/');
    std::string temp = (slash == std::string::npos ? "" : d.path.substr(0, slash + 1)) + "." +
                       d.path.substr(slash == std::string::npos ? 0 : slash + 1) + "-new-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        const int saved = errno;
        if (saved == EACCES || saved == EROFS) return failed(d, "its folder " + folder + " is not writable");
        return failed(d, std::strerror(saved));
    }
    fchmod(fd, created_file_mode());  // as SQLite's own files: 0666 under the umask, not mkstemp's 0600
    close(fd);
    sqlite3* db = nullptr;
    std::string why;
    if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        why = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    } else {
        // In WAL mode from the start: two censuses that open the new file at once never have to
        // change its journal under each other (which SQLite answers "database is locked").
        bool made = exec(db, "PRAGMA journal_mode=WAL") && exec(db, "BEGIN");
        for (const std::string& statement : census_schema_sql()) made = made && exec(db, statement);
        if (!made || !exec(db, "COMMIT")) why = sqlite3_errmsg(db);
    }
    if (sqlite3_close(db) != SQLITE_OK && why.empty()) why = sqlite3_errmsg(db);
    if (why.empty()) {
        if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, d.path.c_str(), RENAME_NOREPLACE) == 0) return {};
        int saved = errno;
        // A file system without renameat2's flag: a hard link never replaces a name either.
        if (saved == EINVAL || saved == ENOSYS) saved = link(temp.c_str(), d.path.c_str()) == 0 ? 0 : errno;
        if (saved == 0 || saved == EEXIST) {
            unlink(temp.c_str());
            return {};
        }
        why = std::strerror(saved);
    }
    remove_database_files(temp);
    return failed(d, why);
}

// PRAGMA quick_check: the pages and records of every table and index, as SQLite reads them.
std::string check_integrity(const CensusDatabase& d) {
    const std::string damaged = "the database is damaged (";
    const std::string kept =
        "); the file is left as it is: restore it from a copy, or write the census to another file";
    std::vector<std::vector<std::string>> rows;
    if (!text_rows(d.db, "PRAGMA quick_check", &rows)) {
        const int code = sqlite3_extended_errcode(d.db) & 0xFF;
        if (code == SQLITE_NOTADB)
            return failed(d, "it is not an SQLite database; the file is left as it is");
        if (code == SQLITE_CORRUPT) return failed(d, damaged + sqlite3_errmsg(d.db) + kept);
        return failed(d, reason(d, d.db));
    }
    if (rows.size() == 1 && rows[0][0] == "ok") return {};
    std::string first = rows.empty() ? "no answer" : rows[0][0];
    if (rows.size() > 1) first += ", and " + std::to_string(rows.size() - 1) + " more";
    return failed(d, damaged + "quick_check: " + first + kept);
}

const char* type_word(const CensusColumn& column) {
    return column.type == CensusType::Text ? "TEXT" : "INTEGER";
}

// Why a table census is not the census table, from its columns ("name", "type", "notnull").
std::string foreign_reason(const std::vector<std::vector<std::string>>& columns) {
    std::vector<std::string> names, ours;
    for (const auto& column : columns) names.push_back(column[0]);
    for (const CensusColumn& column : CENSUS_COLUMNS) ours.push_back(column.name);
    if (names != ours) return "its columns are " + joined(names) + "; the census table's are " + joined(ours);
    for (size_t c = 0; c < columns.size(); ++c) {
        const CensusColumn& column = CENSUS_COLUMNS[c];
        const std::string theirs = columns[c][1] + (columns[c][2] == "1" ? " NOT NULL" : "");
        const std::string wanted = std::string(type_word(column)) + (column.nullable ? "" : " NOT NULL");
        if (theirs != wanted) return "its column " + names[c] + " is " + theirs + ", not " + wanted;
    }
    return "it has not the census table's key, one row per " + joined(census_key_columns());
}

// The untyped table's rows as the typed table's, in this transaction; a row whose seed or limit no
// integer holds stops it with nothing changed.
std::string upgrade(CensusDatabase* d) {
    std::vector<std::vector<std::string>> blocked;
    if (!text_rows(d->db,
                   "SELECT rule, size, seed, cycle_limit FROM census WHERE " + census_upgrade_blocker_sql() +
                       " LIMIT 1",
                   &blocked))
        return failed(*d, reason(*d, d->db));
    if (!blocked.empty())
        return failed(
            *d,
            "its census table is of an earlier version, and its row of rule " + quoted(blocked[0][0]) +
                ", size " + blocked[0][1] + ", seed " + quoted(blocked[0][2]) + " and cycle limit " +
                quoted(blocked[0][3]) +
                " holds a number above 2^63 - 1, which the typed table cannot; the file is left as it is");
    bool done = exec(d->db, "ALTER TABLE census RENAME TO census_untyped");
    for (const std::string& statement : census_schema_sql()) done = done && exec(d->db, statement);
    done = done && exec(d->db, "INSERT INTO census " + census_upgrade_select_sql("census_untyped")) &&
           exec(d->db, "DROP TABLE census_untyped");
    if (!done) return failed(*d, reason(*d, d->db));
    d->upgraded = true;
    return {};
}

// Which table the file holds, and what is done about it, in one transaction: two censuses that
// open the same old file at once upgrade it once.
std::string settle_table(CensusDatabase* d) {
    if (!exec(d->db, d->writable ? "BEGIN IMMEDIATE" : "BEGIN")) return failed(*d, reason(*d, d->db));
    std::vector<std::vector<std::string>> objects, indexes, columns;
    const bool read =
        text_rows(d->db, "SELECT type, sql FROM sqlite_master WHERE name = 'census'", &objects) &&
        text_rows(d->db, "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'census'",
                  &indexes) &&
        text_rows(d->db, "SELECT name, upper(type), \"notnull\" FROM pragma_table_info('census')", &columns);
    std::string error = read ? "" : failed(*d, reason(*d, d->db));
    const std::vector<std::string> schema = census_schema_sql();
    std::set<std::string> index_sql;
    for (const auto& index : indexes) index_sql.insert(index[0]);
    d->source = "census";
    if (!error.empty()) {
    } else if (objects.empty()) {
        if (!d->writable) error = failed(*d, "it holds no census table");
        for (const std::string& statement : schema)
            if (error.empty() && !exec(d->db, statement)) error = failed(*d, reason(*d, d->db));
    } else if (objects[0][0] != "table") {
        error = failed(*d, "its census is a " + objects[0][0] + ", not Vexilant's census table");
    } else if (objects[0][1] == schema[0] && index_sql.count(schema[1]) > 0) {
        // The typed table with its key; the indexes of the common questions are only an aid.
    } else if (objects[0][1] == CENSUS_TABLE_V1_SQL) {
        if (d->writable)
            error = upgrade(d);
        else
            d->source = "(" + census_upgrade_select_sql("census") + ")";
    } else {
        error = failed(*d, "its table census is not Vexilant's census table: " + foreign_reason(columns) +
                               "; write the census to another file");
    }
    if (!error.empty()) {
        exec(d->db, "ROLLBACK");
        d->upgraded = false;
        return error;
    }
    if (!exec(d->db, "COMMIT")) {
        const std::string why = failed(*d, reason(*d, d->db));
        exec(d->db, "ROLLBACK");
        d->upgraded = false;
        return why;
    }
    return {};
}

int column_index(const std::string& name) {
    for (int c = 0; c < CENSUS_COLUMN_COUNT; ++c)
        if (name == CENSUS_COLUMNS[c].name) return c;
    return -1;
}

}  // namespace

CensusDatabase::~CensusDatabase() { census_database_close(this); }

std::string census_database_open(CensusDatabase* d, const std::string& path, bool writable) {
    d->path = path;
    d->writable = writable;
    struct stat info;
    int flags = writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (writable && lstat(path.c_str(), &info) != 0 && errno == ENOENT) {
        if (std::string error = make_new_database(*d); !error.empty()) return error;
    } else if (writable && stat(path.c_str(), &info) != 0 && errno == ENOENT) {
        flags |= SQLITE_OPEN_CREATE;  // a link to a name not yet made: SQLite makes the file it leads to
    }
    // A reader opens a file it may write as the sqlite3 shell does, read-write but refusing every
    // change: a read-only connection to a WAL database makes its -wal and -shm files and cannot
    // remove them as it closes, so a report would leave them beside the census.
    const bool query_only = !writable && access(path.c_str(), W_OK) == 0;
    if (query_only) flags = SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(path.c_str(), &d->db, flags, nullptr) != SQLITE_OK)
        return failed(*d, d->db != nullptr ? reason(*d, d->db) : "out of memory");
    if (query_only && !exec(d->db, "PRAGMA query_only=1")) return failed(*d, reason(*d, d->db));
    sqlite3_busy_timeout(d->db, 5000);
    if (std::string error = check_integrity(*d); !error.empty()) return error;
    // Another census may be upgrading the same file: a million rows take a few seconds.
    sqlite3_busy_timeout(d->db, 60000);
    if (std::string error = settle_table(d); !error.empty()) return error;
    sqlite3_busy_timeout(d->db, 5000);
    // WAL, once the table is known to be the census's (a refused file keeps its journal mode):
    // each batch's commit survives the process being killed right after it, without an fsync per
    // batch; the rows are the same whichever journal is used.
    if (writable && (!exec(d->db, "PRAGMA journal_mode=WAL") || !exec(d->db, "PRAGMA synchronous=NORMAL")))
        return failed(*d, reason(*d, d->db));
    if (writable &&
        sqlite3_prepare_v2(d->db, census_insert_sql().c_str(), -1, &d->insert, nullptr) != SQLITE_OK)
        return failed(*d, reason(*d, d->db));
    return {};
}

std::string census_database_each(CensusDatabase* d, const std::vector<std::string>& columns,
                                 const std::function<void(const CensusRowValues&)>& each) {
    std::vector<int> at;
    for (const std::string& name : columns) {
        at.push_back(column_index(name));
        if (at.back() < 0) return failed(*d, "the census table has no column " + name);
    }
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(d->db, ("SELECT " + joined(columns) + " FROM " + d->source).c_str(), -1, &select,
                           nullptr) != SQLITE_OK)
        return failed(*d, reason(*d, d->db));
    CensusRowValues row(columns.size());
    int step;
    while ((step = sqlite3_step(select)) == SQLITE_ROW) {
        for (size_t c = 0; c < at.size(); ++c) {
            const int i = static_cast<int>(c);
            CensusValue& v = row[c];
            const bool text = CENSUS_COLUMNS[at[c]].type == CensusType::Text;
            v.null = sqlite3_column_type(select, i) == SQLITE_NULL;
            v.number = v.null || text ? 0 : sqlite3_column_int64(select, i);
            v.text = v.null || !text ? std::string()
                                     : reinterpret_cast<const char*>(sqlite3_column_text(select, i));
        }
        each(row);
    }
    sqlite3_finalize(select);
    return step == SQLITE_DONE ? std::string() : failed(*d, reason(*d, d->db));
}

std::string census_database_store(CensusDatabase* d, const std::vector<CensusRowValues>& rows) {
    if (!exec(d->db, "BEGIN")) return failed(*d, reason(*d, d->db));
    for (const CensusRowValues& values : rows) {
        sqlite3_reset(d->insert);
        for (int c = 0; c < CENSUS_COLUMN_COUNT && c < static_cast<int>(values.size()); ++c) {
            const CensusValue& v = values[static_cast<size_t>(c)];
            if (v.null)
                sqlite3_bind_null(d->insert, c + 1);
            else if (CENSUS_COLUMNS[c].type == CensusType::Text)
                sqlite3_bind_text(d->insert, c + 1, v.text.c_str(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_int64(d->insert, c + 1, v.number);
        }
        if (sqlite3_step(d->insert) != SQLITE_DONE) {
            const std::string why = failed(*d, reason(*d, d->db));
            sqlite3_reset(d->insert);
            exec(d->db, "ROLLBACK");
            return why;
        }
    }
    if (!exec(d->db, "COMMIT")) {
        const std::string why = failed(*d, reason(*d, d->db));
        exec(d->db, "ROLLBACK");
        return why;
    }
    return {};
}

std::string census_database_close(CensusDatabase* d) {
    sqlite3_finalize(d->insert);
    d->insert = nullptr;
    std::string why;
    if (d->db != nullptr && sqlite3_close(d->db) != SQLITE_OK) why = failed(*d, sqlite3_errmsg(d->db));
    d->db = nullptr;
    return why;
}
