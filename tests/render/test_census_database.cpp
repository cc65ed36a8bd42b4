// Tests of the census database: the untyped table upgraded in place, other tables and damaged
// files refused untouched, a new file on a full disk or a folder that cannot be written.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <grp.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/census_database.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"

namespace vexilant {
// A value as a failed expectation shows it.
void PrintTo(const CensusValue& v, std::ostream* out) { *out << (v.null ? "NULL" : v.text.empty() ? std::to_string(v.number) : v.text); }
}  // namespace vexilant

using namespace vexilant;
namespace fs = std::filesystem;

namespace {

constexpr uid_t NOBODY = 65534;

std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void run_sql(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// The rows of a query, each as its values joined by '|' (NULL as "NULL").
std::vector<std::string> query(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return {"cannot open"};
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) rows.push_back(sqlite3_errmsg(db));
    while (s != nullptr && sqlite3_step(s) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            const unsigned char* text = sqlite3_column_text(s, c);
            row += (c > 0 ? "|" : "") + (text ? std::string(reinterpret_cast<const char*>(text)) : "NULL");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

// A database as earlier versions wrote it: their statement, their journal, text seeds and limits.
const char* const UNTYPED_ROWS =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS census (rule TEXT NOT NULL, rule_bs TEXT NOT NULL, size INTEGER NOT NULL, "
    "mirror INTEGER NOT NULL, seed TEXT NOT NULL, cycle_limit TEXT NOT NULL, preperiod INTEGER, period INTEGER, "
    "population INTEGER NOT NULL, population_min INTEGER NOT NULL, population_max INTEGER NOT NULL, "
    "searched INTEGER NOT NULL, class TEXT NOT NULL, PRIMARY KEY (rule, size, mirror, seed, cycle_limit)) "
    "WITHOUT ROWID;"
    "INSERT INTO census VALUES ('', 'B/S', 9, 0, 'centre', '1000', 1, 1, 0, 0, 1, 2, 'dies out');"
    "INSERT INTO census VALUES ('12359', 'B1235/S01248', 31, 1, '7', '3000', 12, 4, 40, 1, 90, 60, 'oscillates');"
    "INSERT INTO census VALUES ('12359', 'B1235/S01248', 31, 1, '10', '3000', 2, 8, 41, 1, 91, 61, 'oscillates');"
    "INSERT INTO census VALUES ('1357', 'B1357/S0246', 63, 0, '2', '200000', NULL, NULL, 5, 0, 9, 200000, "
    "'no cycle');";

class CensusDatabaseTest : public ScratchFolderTest {
  protected:
    fs::path at(const char* name) const { return folder_ / name; }
    // Opens path as the census does; "" or the refusal.
    static std::string open(const fs::path& path, bool writable = true, bool* upgraded = nullptr) {
        CensusDatabase d;
        const std::string error = census_database_open(&d, path.string(), writable);
        if (upgraded != nullptr) *upgraded = d.upgraded;
        return error;
    }
};

TEST_F(CensusDatabaseTest, TheUntypedTableIsUpgradedInPlaceWithEveryRow) {
    const fs::path path = at("old.sqlite");
    run_sql(path, UNTYPED_ROWS);
    // Read-only (the report), the old table reads as the typed one and the file is not changed.
    const std::string before = bytes_of(path);
    {
        CensusDatabase d;
        ASSERT_EQ(census_database_open(&d, path.string(), false), "");
        std::vector<std::string> seen;
        ASSERT_EQ(census_database_each(&d, {"rule", "seed", "cycle_limit"},
                                       [&](const CensusRowValues& v) {
                                           seen.push_back(v[0].text + "|" + (v[1].null ? "NULL" : std::to_string(v[1].number)) +
                                                          "|" + std::to_string(v[2].number));
                                       }),
                  "");
        EXPECT_EQ(seen, (std::vector<std::string>{"none|NULL|1000", "12359|10|3000", "12359|7|3000", "1357|2|200000"}));
    }
    EXPECT_EQ(bytes_of(path), before);
    // Nor is anything left beside it, though the file is in WAL mode.
    for (const char* suffix : {"-wal", "-shm"}) EXPECT_FALSE(fs::exists(path.string() + suffix)) << suffix;

    bool upgraded = false;
    ASSERT_EQ(open(path, true, &upgraded), "");
    EXPECT_TRUE(upgraded);
    std::vector<std::string> schema = query(path, "SELECT sql FROM sqlite_master ORDER BY rowid");
    EXPECT_EQ(schema, census_schema_sql());
    EXPECT_EQ(query(path, "SELECT rule, seed, typeof(seed), cycle_limit, typeof(cycle_limit), preperiod FROM census "
                          "ORDER BY size, seed"),
              (std::vector<std::string>{"none|NULL|null|1000|integer|1", "12359|7|integer|3000|integer|12",
                                        "12359|10|integer|3000|integer|2", "1357|2|integer|200000|integer|NULL"}));
    // Numbers compare as numbers now ('10' > 5 and 'centre' > 5 held for text too).
    EXPECT_EQ(query(path, "SELECT count(*) FROM census WHERE seed > 5"), (std::vector<std::string>{"2"}));
    EXPECT_EQ(query(path, "SELECT count(*) FROM census WHERE cycle_limit > 100000"), (std::vector<std::string>{"1"}));
    // The key holds: the rows read back as the cases' keys, which a census resuming skips, and the
    // same case stored again replaces its row, the centre's as well.
    {
        CensusDatabase d;
        ASSERT_EQ(census_database_open(&d, path.string(), true), "");
        EXPECT_FALSE(d.upgraded);
        std::vector<CensusRowValues> keys;
        ASSERT_EQ(census_database_each(&d, {"rule", "size", "mirror", "seed", "cycle_limit"},
                                       [&](const CensusRowValues& key) { keys.push_back(key); }),
                  "");
        const std::vector<CensusRowValues> expected = {
            census_key_values({0, false, 9, false, 0, 1000}), census_key_values({0b1000101110, true, 31, true, 10, 3000}),
            census_key_values({0b1000101110, true, 31, true, 7, 3000}),
            census_key_values({0b0010101010, false, 63, true, 2, 200000})};
        EXPECT_EQ(keys, expected);
        CensusCase centre{0, false, 9, false, 0, 1000};
        CensusResult result;
        result.ok = true;
        result.cycle.found = true;
        result.cycle.preperiod = 1;
        result.cycle.period = 1;
        result.cycle.searched = 2;
        ASSERT_EQ(census_database_store(&d, {census_row_values(centre, result), census_row_values(centre, result)}), "");
    }
    EXPECT_EQ(query(path, "SELECT count(*) FROM census"), (std::vector<std::string>{"4"}));
}

// The upgrade loses nothing: a seed no integer holds stops it, and the file stays as it was.
TEST_F(CensusDatabaseTest, AnUpgradeThatWouldLoseANumberIsRefused) {
    const fs::path path = at("huge.sqlite");
    run_sql(path, std::string(UNTYPED_ROWS) +
                      "INSERT INTO census VALUES ('1', 'B1/S0', 9, 0, '18446744073709551615', '1000', 1, 1, 0, 0, 1, 2, "
                      "'dies out');");
    const std::string before = bytes_of(path);
    const std::string error = open(path);
    EXPECT_NE(error.find("seed '18446744073709551615'"), std::string::npos) << error;
    EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
    EXPECT_EQ(bytes_of(path), before);
}

// A table census of another program, or one that lost its key, is not written into: two
// censuses at once would add each case twice to a table without the key.
TEST_F(CensusDatabaseTest, TablesThatAreNotTheCensusTableAreRefusedUntouched) {
    const std::string typed_table = census_schema_sql()[0];
    const struct {
        const char* name;
        std::string sql;
        const char* reason;
    } cases[] = {
        {"same names, no types or key (a data frame's to_sql)",
         "CREATE TABLE census (rule TEXT, rule_bs TEXT, size INTEGER, mirror INTEGER, seed INTEGER, cycle_limit "
         "INTEGER, preperiod INTEGER, period INTEGER, population INTEGER, population_min INTEGER, population_max "
         "INTEGER, searched INTEGER, class TEXT)",
         "its column rule is TEXT, not TEXT NOT NULL"},
        {"the typed columns without the key", typed_table, "it has not the census table's key"},
        {"other columns", "CREATE TABLE census (id INTEGER PRIMARY KEY, name TEXT)", "its columns are id, name"},
        {"a view", "CREATE TABLE t (x); CREATE VIEW census AS SELECT x FROM t", "its census is a view"},
    };
    for (const auto& c : cases) {
        const fs::path path = at("other.sqlite");
        fs::remove(path);
        run_sql(path, c.sql);
        const std::string before = bytes_of(path);
        for (bool writable : {true, false}) {
            const std::string error = open(path, writable);
            EXPECT_NE(error.find("not Vexilant's census table"), std::string::npos) << c.name << ": " << error;
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        }
        EXPECT_EQ(bytes_of(path), before) << c.name;
    }
    // A database of other tables only is given the census table beside them.
    const fs::path shared = at("shared.sqlite");
    run_sql(shared, "CREATE TABLE notes (text TEXT)");
    EXPECT_EQ(open(shared), "");
    EXPECT_EQ(query(shared, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              (std::vector<std::string>{"census", "notes"}));
}

// A damaged database is refused with SQLite's reason before anything is read or resumed from it.
TEST_F(CensusDatabaseTest, ADamagedDatabaseIsRefusedWithTheReason) {
    const fs::path path = at("damaged.sqlite");
    {
        CensusDatabase d;
        ASSERT_EQ(census_database_open(&d, path.string(), true), "");
        std::vector<CensusRowValues> rows;
        for (int32_t n = 1; n < 2000; n += 2) {
            CensusResult result;
            result.ok = true;
            rows.push_back(census_row_values({5, false, n, true, 3, 1000}, result));
        }
        ASSERT_EQ(census_database_store(&d, rows), "");
    }
    ASSERT_GT(fs::file_size(path), 8 * 4096u);
    {
        // A page of the table's b-tree, past the schema, overwritten.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4 * 4096);
        const std::string garbage(4096, '\x5a');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    const std::string before = bytes_of(path);
    const std::string error = open(path);
    EXPECT_NE(error.find("the database is damaged (quick_check: "), std::string::npos) << error;
    EXPECT_EQ(bytes_of(path), before);
    EXPECT_FALSE(fs::exists(at("damaged.sqlite-wal")));

    const fs::path text = at("notes.sqlite");
    std::ofstream(text) << std::string(5000, 'x');
    EXPECT_NE(open(text).find("it is not an SQLite database"), std::string::npos) << open(text);
}

// The refusal of opening path for writing in a child process, after prepare (false: the child
// could not be prepared, and the test fails).
std::string open_in_child(const fs::path& path, const std::function<bool()>& prepare) {
    ChildProcess child([&](int report) {
        if (!prepare()) return 3;
        CensusDatabase d;
        const std::string error = census_database_open(&d, path.string(), true);
        return write(report, error.data(), error.size()) < 0 ? 2 : 0;
    });
    if (child.pid() <= 0) return "no child process";
    const std::string error = child.report();
    int status = 0;
    if (!child.wait(&status) || WEXITSTATUS(status) != 0) return "the child ended with " + std::to_string(status);
    return error;
}

// A full disk (here a file size limit, which SQLite meets the same way) while the new database is
// made leaves no file of the name, nor any other, and says why.
TEST_F(CensusDatabaseTest, ANewDatabaseThatCannotBeWrittenLeavesNoFile) {
    const fs::path path = at("new.sqlite");
    const std::string error = open_in_child(path, [] {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {1024, 1024};
        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
    });
    // SQLite's reason: "disk I/O error" past the limit, "database or disk is full" on a full disk.
    EXPECT_EQ(error.rfind("Cannot write " + path.string() + ": ", 0), 0u) << error;
    EXPECT_TRUE(fs::is_empty(folder_)) << fs::directory_iterator(folder_)->path();
}

// A writable database in a folder that is not: SQLite needs the folder for its journal, and the
// message says so rather than "attempt to write a readonly database"; so for a read-only file.
TEST_F(CensusDatabaseTest, AFolderOrFileThatCannotBeWrittenIsNamed) {
    const fs::path folder = at("kept");
    const fs::path path = folder / "census.sqlite";
    const struct {
        mode_t folder_mode, file_mode;
        std::string why;
    } cases[] = {
        {0555, 0666,
         "its folder " + folder.string() + " must be writable too: SQLite keeps the database's journal (" +
             path.string() + "-wal and -shm) beside it"},
        {0755, 0444, "the file is read-only"},
    };
    chmod(folder_.c_str(), 0755);
    for (const auto& c : cases) {
        fs::remove_all(folder);
        fs::create_directory(folder);
        ASSERT_EQ(open(path), "");
        chmod(path.c_str(), c.file_mode);
        chmod(folder.c_str(), c.folder_mode);
        // Root writes any folder and file: the census runs as nobody then.
        const std::string error = open_in_child(path, [] {
            return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0);
        });
        chmod(folder.c_str(), 0755);
        EXPECT_EQ(error, "Cannot write " + path.string() + ": " + c.why);
    }
}

}  // namespace
