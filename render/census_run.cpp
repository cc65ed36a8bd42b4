// The census run: cases in a fixed order on every core, CSV and JSON tables, and the SQLite table
// that a later run adds to and resumes.
// SPDX-License-Identifier: MIT
#include "render/census_run.h"

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <tuple>

#include "engine/octant_store.h"
#include "engine/quoted_text.h"
#include "engine/rule_notation.h"
#include "engine/worker_pool.h"
#include "output/file_write.h"
#include "render/progress.h"
#include "render/render_failure.h"
#include "render/rule_atlas.h"

using namespace vexilant;

const char* const CENSUS_TABLE_SQL =
    "CREATE TABLE IF NOT EXISTS census ("
    "rule TEXT NOT NULL, rule_bs TEXT NOT NULL, size INTEGER NOT NULL, mirror INTEGER NOT NULL, "
    "seed TEXT NOT NULL, cycle_limit TEXT NOT NULL, preperiod INTEGER, period INTEGER, "
    "population INTEGER NOT NULL, population_min INTEGER NOT NULL, population_max INTEGER NOT NULL, "
    "searched INTEGER NOT NULL, class TEXT NOT NULL, "
    "PRIMARY KEY (rule, size, mirror, seed, cycle_limit)) WITHOUT ROWID";
const char* const CENSUS_INSERT_SQL = "INSERT OR REPLACE INTO census VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)";

namespace {

std::string rule_text_of(uint16_t entries) {
    RuleTable table;
    rule_table_from_entries(entries, table);
    return rule_digits(table);
}

std::string rule_bs_of(uint16_t entries) {
    RuleTable table;
    rule_table_from_entries(entries, table);
    return rule_to_bs(table);
}

std::string seed_text(const CensusCase& one) { return one.seeded ? std::to_string(one.seed) : "centre"; }

const char* const COLUMNS[] = {"rule",           "rule_bs",   "size",   "mirror",     "seed",
                               "cycle_limit",    "preperiod", "period", "population", "population_min",
                               "population_max", "searched",  "class"};
constexpr int COLUMN_COUNT = 13;

CensusRowValues values_of(const CensusRow& row) {
    const CensusCase& one = row.one;
    const Cycle& cycle = row.result.cycle;
    CensusRowValues v;
    auto add = [&](std::string text, bool is_null, bool is_number) {
        v.text.push_back(std::move(text));
        v.null.push_back(is_null);
        v.number.push_back(is_number);
    };
    add(rule_text_of(one.entries), false, false);
    add(rule_bs_of(one.entries), false, false);
    add(std::to_string(one.grid_size), false, true);
    add(one.mirror ? "1" : "0", false, true);
    add(seed_text(one), false, one.seeded);
    add(std::to_string(one.limit), false, true);
    add(std::to_string(cycle.preperiod), !cycle.found, true);
    add(std::to_string(cycle.period), !cycle.found, true);
    add(std::to_string(cycle.population_end), false, true);
    add(std::to_string(cycle.population_min), false, true);
    add(std::to_string(cycle.population_max), false, true);
    add(std::to_string(cycle.searched), false, true);
    add(orbit_class_name(row.result.kind), false, false);
    return v;
}

// ---- SQLite: the table `census`, keyed by the case ----

struct Database {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    std::string path;
    std::string error;
    ~Database() {
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    bool exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
        error = "Cannot write " + shown_name(path) + ": " + (message != nullptr ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        return false;
    }
    bool fail_here() {
        error = "Cannot write " + shown_name(path) + ": " + sqlite3_errmsg(db);
        return false;
    }
};

// The key of a case as the table holds it.
using CaseKey = std::tuple<std::string, int64_t, int64_t, std::string, std::string>;

CaseKey key_of(const CensusCase& one) {
    return {rule_text_of(one.entries), one.grid_size, one.mirror ? 1 : 0, seed_text(one),
            std::to_string(one.limit)};
}

bool open_database(Database* d, const std::string& path, std::set<CaseKey>* done) {
    d->path = path;
    if (sqlite3_open_v2(path.c_str(), &d->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        return d->fail_here();
    sqlite3_busy_timeout(d->db, 5000);
    // WAL: each batch's commit survives the process being killed right after it, without an fsync
    // per batch; the rows are the same whichever journal is used.
    if (!d->exec("PRAGMA journal_mode=WAL") || !d->exec("PRAGMA synchronous=NORMAL")) return false;
    if (!d->exec(CENSUS_TABLE_SQL)) return false;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(d->db, "SELECT rule, size, mirror, seed, cycle_limit FROM census", -1, &select,
                           nullptr) != SQLITE_OK)
        return d->fail_here();
    int step;
    while ((step = sqlite3_step(select)) == SQLITE_ROW) {
        auto text = [&](int column) {
            const unsigned char* value = sqlite3_column_text(select, column);
            return std::string(value != nullptr ? reinterpret_cast<const char*>(value) : "");
        };
        done->insert(
            {text(0), sqlite3_column_int64(select, 1), sqlite3_column_int64(select, 2), text(3), text(4)});
    }
    sqlite3_finalize(select);
    if (step != SQLITE_DONE) return d->fail_here();
    if (sqlite3_prepare_v2(d->db, CENSUS_INSERT_SQL, -1, &d->insert, nullptr) != SQLITE_OK)
        return d->fail_here();
    return true;
}

// One transaction per batch: a kill leaves every batch before it whole and none of it.
bool store_batch(Database* d, const std::vector<CensusRow>& batch) {
    if (!d->exec("BEGIN")) return false;
    for (const CensusRow& row : batch) {
        const CensusRowValues v = values_of(row);
        sqlite3_reset(d->insert);
        for (int c = 0; c < COLUMN_COUNT; ++c) {
            const int at = c + 1;
            const bool integer =
                v.number[static_cast<size_t>(c)] && c != 4 && c != 5;  // seed, limit: text keys
            if (v.null[static_cast<size_t>(c)])
                sqlite3_bind_null(d->insert, at);
            else if (integer)
                sqlite3_bind_int64(d->insert, at, std::stoll(v.text[static_cast<size_t>(c)]));
            else
                sqlite3_bind_text(d->insert, at, v.text[static_cast<size_t>(c)].c_str(), -1,
                                  SQLITE_TRANSIENT);
        }
        if (sqlite3_step(d->insert) != SQLITE_DONE) {
            d->fail_here();
            d->exec("ROLLBACK");
            return false;
        }
    }
    return d->exec("COMMIT");
}

bool names(const std::string& path, const char* suffix) {
    const size_t length = std::string(suffix).size();
    if (path.size() < length) return false;
    for (size_t i = 0; i < length; ++i) {
        char c = path[path.size() - length + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

}  // namespace

std::string census_cases_of(const RenderOptions& options, std::vector<CensusCase>* cases) {
    cases->clear();
    std::vector<AtlasRule> rules;
    if (options.rule_list.empty()) {
        rules = all_atlas_rules(options.mirror);
    } else {
        const std::string reason = parse_rule_list(options.rule_list, options.mirror, &rules);
        if (!reason.empty()) return reason;
    }
    std::vector<uint64_t> sizes = {static_cast<uint64_t>(options.grid_size)};
    if (!options.size_list.empty()) {
        const std::string reason = parse_number_list(options.size_list, 1, MAX_GRID_SIZE, "size", &sizes);
        if (!reason.empty()) return reason;
    }
    std::vector<uint64_t> seeds;
    if (!options.seed_list.empty()) {
        const std::string reason = parse_number_list(options.seed_list, 0, UINT64_MAX, "seed", &seeds);
        if (!reason.empty()) return reason;
    } else if (options.random_start) {
        seeds = {options.random_seed};
    }
    for (uint64_t size : sizes) {
        const int32_t n = static_cast<int32_t>(size) | 1;
        for (const AtlasRule& rule : rules) {
            CensusCase one;
            one.entries = rule.entries;
            one.mirror = rule.mirror;
            one.grid_size = n;
            one.limit = cycle_limit_of(options, n);
            if (seeds.empty()) {
                cases->push_back(one);
                continue;
            }
            for (uint64_t seed : seeds) {
                one.seeded = true;
                one.seed = seed;
                cases->push_back(one);
            }
        }
    }
    return {};
}

bool run_census(const std::vector<CensusCase>& cases, const std::vector<bool>& skip, WorkerPool* pool,
                const CensusSink& sink, const std::function<void(int64_t, int64_t)>& progress,
                std::vector<CensusRow>* rows) {
    std::vector<size_t> todo;
    for (size_t i = 0; i < cases.size(); ++i)
        if (i >= skip.size() || !skip[i]) todo.push_back(i);
    std::vector<CensusRow> finished(todo.size());
    std::vector<bool> ready(todo.size(), false);
    std::mutex lock;  // guards ready, the hand-over point, the sink and the progress
    size_t handed = 0;
    int64_t done = 0;
    bool failed = false;
    run_in_order(pool, static_cast<int32_t>(todo.size()), [&](int32_t, int32_t index) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (failed) return;
        }
        CensusRow row;
        row.one = cases[todo[static_cast<size_t>(index)]];
        // Each case on this thread alone: the census's threads each run cases of their own.
        row.result = run_census_case(row.one, nullptr);
        std::lock_guard<std::mutex> guard(lock);
        if (!row.result.ok) failed = true;
        finished[static_cast<size_t>(index)] = row;
        ready[static_cast<size_t>(index)] = true;
        ++done;
        std::vector<CensusRow> batch;
        while (handed < ready.size() && ready[handed]) batch.push_back(finished[handed++]);
        if (!batch.empty() && sink && !failed && !sink(batch)) failed = true;
        if (progress) progress(done, static_cast<int64_t>(todo.size()));
    });
    finished.resize(handed);
    *rows = std::move(finished);
    return !failed;
}

std::string census_csv(const std::vector<CensusRowValues>& rows) {
    std::string text;
    for (int c = 0; c < COLUMN_COUNT; ++c) text += std::string(c > 0 ? "," : "") + COLUMNS[c];
    text += "\n";
    for (const CensusRowValues& v : rows) {
        for (int c = 0; c < COLUMN_COUNT; ++c) {
            if (c > 0) text += ",";
            if (!v.null[static_cast<size_t>(c)]) text += v.text[static_cast<size_t>(c)];
        }
        text += "\n";
    }
    return text;
}

std::string census_json(const std::vector<CensusRowValues>& rows) {
    std::string text = "[\n";
    for (size_t r = 0; r < rows.size(); ++r) {
        const CensusRowValues& v = rows[r];
        text += "{";
        for (int c = 0; c < COLUMN_COUNT; ++c) {
            const size_t k = static_cast<size_t>(c);
            text += std::string(c > 0 ? ", " : "") + "\"" + COLUMNS[c] + "\": ";
            if (c == 3)
                text += v.text[k] == "1" ? "true" : "false";
            else if (v.null[k])
                text += "null";
            else if (v.number[k])
                text += v.text[k];
            else
                text += "\"" + v.text[k] + "\"";
        }
        text += r + 1 < rows.size() ? "},\n" : "}\n";
    }
    return text + "]\n";
}

int render_census(const RenderOptions& options) {
    std::vector<CensusCase> cases;
    const std::string reason = census_cases_of(options, &cases);
    if (!reason.empty()) {
        render_failure(reason);
        std::fputs(render_try_help_text, stderr);
        return 1;
    }
    WorkerPool pool(render_job_count(options));
    const std::string& path = options.output_path;
    const bool sqlite = names(path, ".sqlite");
    Database database;
    std::vector<bool> skip(cases.size(), false);
    if (sqlite) {
        std::set<CaseKey> done;
        if (!open_database(&database, path, &done)) return render_failure(database.error);
        for (size_t i = 0; i < cases.size(); ++i) skip[i] = done.count(key_of(cases[i])) > 0;
    }
    const auto start = std::chrono::steady_clock::now();
    Progress progress;
    progress_begin(&progress, progress_wanted(options.quiet, STDERR_FILENO) ? stderr : nullptr,
                   static_cast<int64_t>(cases.size()));
    progress.unit = "case";
    progress.units = "cases";
    std::vector<CensusRow> rows;
    const CensusSink sink =
        sqlite
            ? CensusSink([&](const std::vector<CensusRow>& batch) { return store_batch(&database, batch); })
            : CensusSink();
    const bool ran = run_census(
        cases, skip, &pool, sink, [&](int64_t done, int64_t) { progress_update(&progress, done); }, &rows);
    progress_end(&progress);
    if (!ran)
        return render_failure(!database.error.empty() ? database.error : "not enough memory for the census");
    if (options.verbose) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(
            stderr,
            "vexilant-render: census of %zu cases (%zu run, %zu already there) in %.6f s on %d threads\n",
            cases.size(), rows.size(), cases.size() - rows.size(), seconds, static_cast<int>(pool.threads()));
    }
    if (sqlite) return 0;
    std::vector<CensusRowValues> values;
    values.reserve(rows.size());
    for (const CensusRow& row : rows) values.push_back(values_of(row));
    const std::string text = names(path, ".json") ? census_json(values) : census_csv(values);
    std::string error;
    if (!write_file_bytes(path, std::vector<uint8_t>(text.begin(), text.end()), &error))
        return render_failure(error);
    return 0;
}
