// The census run: cases in a fixed order on every core, CSV and JSON tables, and the SQLite table
// that a later run adds to and resumes.
// SPDX-License-Identifier: MIT
#include "render/census_run.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "engine/octant_store.h"
#include "engine/quoted_text.h"
#include "engine/rule_notation.h"
#include "engine/worker_pool.h"
#include "output/census_table.h"
#include "output/file_write.h"
#include "render/census_database.h"
#include "render/progress.h"
#include "render/render_failure.h"
#include "render/rule_atlas.h"

using namespace vexilant;

namespace {

// A case's key as one text: its key columns' values, each ended by a separator (a missing one
// by a mark of its own). Held for the plan's cases only, not for every row of a large table.
std::string key_text(const CensusRowValues& key) {
    // Each value ends with its own separator, so neighbouring values cannot run together: 12 and 3
    // give "12\x1f3\x1f", while 1 and 23 give "1\x1f23\x1f". A value that is not null and has
    // empty text is taken as its number. Both sides of the resume lookup must build their keys
    // here, or no stored row would match a planned case.
    std::string text;
    for (const CensusValue& v : key)
        text += (v.null ? "\x1e" : v.text.empty() ? std::to_string(v.number) : v.text) + "\x1f";
    return text;
}

}  // namespace

// The single-value options are fallbacks: grid_size counts only when sizes is empty, and
// random_seed only when seeds is empty and random_start is set. With neither kind of start,
// plan.starts stays as CensusPlan made it.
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

// Workers finish in any order, but rows leave in case order: each worker stores its row under the
// lock, then hands over whatever unbroken run of finished rows now follows the last one handed.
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
            // The lock is held only for this look at failed and let go before the case is
            // computed, so that cases run side by side. A case already under way when another
            // fails still runs to its end.
            std::lock_guard<std::mutex> guard(lock);
            if (failed) return;
        }
        CensusRow row;
        row.one = cases[todo[static_cast<size_t>(index)]];
        // Each case on this thread alone: the census's threads each run cases of their own.
        row.result = run_census_case(row.one, nullptr);
        std::lock_guard<std::mutex> guard(lock);
        // Set before the hand-over below, so that a batch holding the failed row does not reach
        // the sink.
        if (!row.result.ok) failed = true;
        finished[static_cast<size_t>(index)] = row;
        // vector<bool> packs its flags into shared bytes, so even writes to different indexes need
        // the lock.
        ready[static_cast<size_t>(index)] = true;
        ++done;
        // If position 2 finishes before 1, its batch is empty and the row waits; when 1 finishes,
        // it hands over 1 and 2 together.
        std::vector<CensusRow> batch;
        while (handed < ready.size() && ready[handed]) batch.push_back(finished[handed++]);
        // The sink runs with the lock held, which keeps its calls one at a time and in order; a
        // slow sink therefore holds up other workers at their next lock.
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
        // A seed or limit above the table's integers names the number; too many cases their product.
        render_failure(r.fault == Fault::OutOfRange ? "'" + r.value + "' out of range: " + r.detail
                                                    : r.detail);
        std::fputs(render_try_help_text, stderr);
        return 1;
    }
    WorkerPool pool(render_job_count(options));
    const std::string& path = options.output_path;
    const bool sqlite = options.form == OutputForm::Sqlite;
    CensusDatabase database;
    std::string database_error;
    std::vector<bool> skip(cases.size(), false);
    if (sqlite) {
        // A multimap, so that if two planned cases share a key, one stored row marks both as done.
        std::unordered_multimap<std::string, size_t> planned;  // key: the cases of it
        for (size_t i = 0; i < cases.size(); ++i) planned.emplace(key_text(census_key_values(cases[i])), i);
        database_error = census_database_open(&database, path, true);
        if (database_error.empty())
            database_error =
                census_database_each(&database, census_key_columns(), [&](const CensusRowValues& key) {
                    // A stored row outside this plan finds an empty range and changes nothing.
                    const auto [first, last] = planned.equal_range(key_text(key));
                    for (auto at = first; at != last; ++at) skip[at->second] = true;
                });
        if (!database_error.empty()) return render_failure(database_error);
    }
    const auto start = std::chrono::steady_clock::now();
    Progress progress;
    progress_begin(&progress,
                   progress_wanted(options.quiet, STDERR_FILENO, options.progress) ? stderr : nullptr,
                   static_cast<int64_t>(cases.size()));
    progress.unit = "case";
    progress.units = "cases";
    std::vector<CensusRow> rows;
    // The sink answers only yes or no, so the reason for a refusal is left in database_error for
    // the message after the run. The other forms pass an empty sink and write their whole table
    // from rows at the end.
    const CensusSink sink = sqlite ? CensusSink([&](const std::vector<CensusRow>& batch) {
        std::vector<CensusRowValues> values;
        for (const CensusRow& row : batch) values.push_back(census_row_values(row.one, row.result));
        database_error = census_database_store(&database, values);
        return database_error.empty();
    })
                                   : CensusSink();
    const bool ran = run_census(
        cases, skip, &pool, sink, [&](int64_t done, int64_t) { progress_update(&progress, done); }, &rows);
    progress_end(&progress);
    if (!ran)
        return render_failure(!database_error.empty() ? database_error : "not enough memory for the census");
    if (options.verbose) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The run succeeded if this is reached, so rows holds every case not skipped: 10 cases
        // with 4 skipped print 6 run, 4 already there.
        std::fprintf(
            stderr,
            "vexilant-render: census of %zu cases (%zu run, %zu already there) in %.6f s on %d threads\n",
            cases.size(), rows.size(), cases.size() - rows.size(), seconds, static_cast<int>(pool.threads()));
    }
    if (sqlite) {
        // Closed by hand because the destructor has no way to return an error, and a failed last
        // write must change the exit code.
        const std::string closed = census_database_close(&database);
        return closed.empty() ? 0 : render_failure(closed);
    }
    std::vector<CensusRowValues> values;
    values.reserve(rows.size());
    for (const CensusRow& row : rows) values.push_back(census_row_values(row.one, row.result));
    const std::string text = options.form == OutputForm::Json ? census_json(values) : census_csv(values);
    std::string error;
    if (!write_file_bytes(path, std::vector<uint8_t>(text.begin(), text.end()), &error))
        return render_failure(error);
    return 0;
}
