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

#include "engine/octant_store.h"
#include "engine/quoted_text.h"
#include "engine/rule_notation.h"
#include "engine/worker_pool.h"
#include "output/census_table.h"
#include "output/file_write.h"
#include "render/progress.h"
#include "render/render_failure.h"
#include "render/rule_atlas.h"

using namespace vexilant;

namespace {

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

// The key of a case as the table holds it: the key columns' values as text.
using CaseKey = std::vector<std::string>;

CaseKey key_of(const CensusCase& one) {
    CaseKey key;
    for (const CensusValue& value : census_key_values(one)) key.push_back(value.text);
    return key;
}

// "SELECT rule, size, ... FROM census": the key columns of every row.
std::string select_keys_sql() {
    std::string names;
    for (const CensusColumn& column : CENSUS_COLUMNS)
        if (column.key) names += std::string(names.empty() ? "" : ", ") + column.name;
    return "SELECT " + names + " FROM census";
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
    if (!d->exec(census_table_sql().c_str())) return false;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(d->db, select_keys_sql().c_str(), -1, &select, nullptr) != SQLITE_OK)
        return d->fail_here();
    int step;
    while ((step = sqlite3_step(select)) == SQLITE_ROW) {
        CaseKey key;
        for (int column = 0; column < sqlite3_column_count(select); ++column) {
            const unsigned char* value = sqlite3_column_text(select, column);
            key.emplace_back(value != nullptr ? reinterpret_cast<const char*>(value) : "");
        }
        done->insert(std::move(key));
    }
    sqlite3_finalize(select);
    if (step != SQLITE_DONE) return d->fail_here();
    if (sqlite3_prepare_v2(d->db, census_insert_sql().c_str(), -1, &d->insert, nullptr) != SQLITE_OK)
        return d->fail_here();
    return true;
}

// One transaction per batch: a kill leaves every batch before it whole and none of it.
bool store_batch(Database* d, const std::vector<CensusRow>& batch) {
    if (!d->exec("BEGIN")) return false;
    for (const CensusRow& row : batch) {
        const CensusRowValues values = census_row_values(row.one, row.result);
        sqlite3_reset(d->insert);
        for (int c = 0; c < CENSUS_COLUMN_COUNT; ++c) {
            const CensusValue& v = values[static_cast<size_t>(c)];
            const int at = c + 1;
            if (v.null)
                sqlite3_bind_null(d->insert, at);
            else if (CENSUS_COLUMNS[c].type != CensusType::Text)
                sqlite3_bind_int64(d->insert, at, std::stoll(v.text));
            else
                sqlite3_bind_text(d->insert, at, v.text.c_str(), -1, SQLITE_TRANSIENT);
        }
        if (sqlite3_step(d->insert) != SQLITE_DONE) {
            d->fail_here();
            d->exec("ROLLBACK");
            return false;
        }
    }
    return d->exec("COMMIT");
}

}  // namespace

Refusal census_cases_of(const RenderOptions& options, std::vector<CensusCase>* cases) {
    CensusPlan plan;
    plan.sizes = options.sizes.empty() ? std::vector<int32_t>{options.grid_size} : options.sizes;
    plan.rules = options.rules;
    if (!options.seeds.empty())
        plan.starts.assign(options.seeds.begin(), options.seeds.end());
    else if (options.random_start)
        plan.starts = {options.random_seed};
    plan.limit = options.cycle_limit;
    return census_cases(plan, cases);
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

int render_census(const RenderOptions& options) {
    std::vector<CensusCase> cases;
    if (const Refusal r = census_cases_of(options, &cases)) {
        render_failure(r.detail);
        std::fputs(render_try_help_text, stderr);
        return 1;
    }
    WorkerPool pool(render_job_count(options));
    const std::string& path = options.output_path;
    const bool sqlite = options.form == OutputForm::Sqlite;
    Database database;
    std::vector<bool> skip(cases.size(), false);
    if (sqlite) {
        std::set<CaseKey> done;
        if (!open_database(&database, path, &done)) return render_failure(database.error);
        for (size_t i = 0; i < cases.size(); ++i) skip[i] = done.count(key_of(cases[i])) > 0;
    }
    const auto start = std::chrono::steady_clock::now();
    Progress progress;
    progress_begin(&progress, progress_wanted(options.quiet, STDERR_FILENO, options.progress) ? stderr : nullptr,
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
    for (const CensusRow& row : rows) values.push_back(census_row_values(row.one, row.result));
    const std::string text = options.form == OutputForm::Json ? census_json(values) : census_csv(values);
    std::string error;
    if (!write_file_bytes(path, std::vector<uint8_t>(text.begin(), text.end()), &error))
        return render_failure(error);
    return 0;
}
