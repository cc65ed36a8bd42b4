// The renderer's growth to any generation, its cycle report and its population files.
// SPDX-License-Identifier: MIT
#include "render/orbit_outputs.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "output/file_write.h"
#include "render/population_plot.h"
#include "render/progress.h"
#include "render/render_failure.h"
#include "render/signal_stop.h"

using namespace vexilant;

namespace {

using Clock = std::chrono::steady_clock;

// Runs the orbit from the start grid and reports on it in one of three ways: growth straight to a
// target generation, a search for the cycle alone, or a walk that records each population for the
// stats and plot files. Each takes the grid, options and thread pool from the same RenderRun; the
// growth and the recording move its grid on, so the grid must still be at the start when they are
// called. Messages and progress go to stderr, which keeps stdout for the cycle report.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A pattern file wins over a random start, and a random start is named by its seed, so the same
// seed can be given again. The cycle report and the plot both take their wording from here.
std::string start_text(const RenderOptions& options) {
    if (!options.pattern_path.empty()) return "pattern";
    return options.random_start ? std::to_string(options.random_seed) : "centre";
}

}  // namespace

int grow_to_generation(RenderRun& run) {
    const RenderOptions& options = run.options;
    Grid& grid = run.grid;
    const uint64_t target = options.generations;
    const int n = grid.size();
    const Clock::time_point start = Clock::now();
    Progress progress;
    // Generations are unsigned 64-bit but the progress display counts in signed 64-bit, so a
    // target above INT64_MAX is shown as INT64_MAX. The callback below caps done at the same
    // total, which keeps the cast from turning negative.
    const int64_t total = target > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(target);
    progress_begin(&progress, progress_wanted(options.quiet, STDERR_FILENO, options.progress) ? stderr : nullptr, total);
    progress.note = "the cycle search may end it sooner";
    // The search goes on as long as the growth, unless --cycle-limit bounds it; SIGINT, SIGTERM
    // and SIGHUP end it between two generations, with nothing written.
    SignalStop signals;
    // Here an unset limit means no bound at all, unlike in the cycle report and the plot, which
    // ask cycle_limit_of for one.
    const uint64_t limit = options.cycle_limit > 0 ? options.cycle_limit : UINT64_MAX;
    const Growth growth = grow_in_orbit_time(
        &grid, target, &run.pool, signals.flag(),
        [&](uint64_t done) { progress_update(&progress, done > static_cast<uint64_t>(total) ? total : static_cast<int64_t>(done)); },
        limit);
    progress_end(&progress);
    const double seconds = seconds_since(start);
    // The message has to come before end_as_signalled, which ends the program as the signal would
    // have.
    if (growth.stopped) {
        std::fprintf(stderr,
                     "vexilant-render: interrupted after %llu of %llu generations (%llu stepped) in %.1f s, no cycle "
                     "found yet; nothing was written\n",
                     static_cast<unsigned long long>(growth.searched), static_cast<unsigned long long>(target),
                     static_cast<unsigned long long>(growth.steps), seconds);
        signals.end_as_signalled();
    }
    if (!options.verbose) return 0;
    // The grid reached stands for the target because the orbit repeats. With preperiod 10 and
    // period 4, generation 101 equals generation 13: 91 generations past the preperiod leave 3
    // after whole periods.
    if (growth.by_cycle) {
        std::fprintf(stderr,
                     "vexilant-render: cycle found (preperiod %llu, period %llu) in %llu steps; generation %llu of %d x %d "
                     "cells is generation %llu, reached in %.6f s\n",
                     static_cast<unsigned long long>(growth.cycle.preperiod),
                     static_cast<unsigned long long>(growth.cycle.period), static_cast<unsigned long long>(growth.steps),
                     static_cast<unsigned long long>(target), n, n,
                     static_cast<unsigned long long>(reduced_generation(growth.cycle, target)), seconds);
        return 0;
    }
    // Said only when the limit cut the search short of the target; a search that got all the way
    // there has nothing to add.
    if (options.cycle_limit > 0 && growth.searched < target)
        std::fprintf(stderr, "vexilant-render: no cycle within %llu generations: stepped on from generation %llu\n",
                     static_cast<unsigned long long>(options.cycle_limit),
                     static_cast<unsigned long long>(growth.searched));
    // The rate is 0.0 when the clock shows no time passed, which avoids a division by zero.
    std::fprintf(stderr, "vexilant-render: %llu generations of %d x %d cells in %.6f s, %.1f generations/s\n",
                 static_cast<unsigned long long>(target), n, n, seconds,
                 seconds > 0 ? static_cast<double>(target) / seconds : 0.0);
    return 0;
}

std::string cycle_report(const Cycle& cycle, const RenderRun& run, uint64_t limit) {
    const RenderOptions& options = run.options;
    // An unfound cycle becomes JSON null in all three fields, so the object has the same keys
    // either way; the plain form returns its own sentence instead.
    const std::string preperiod = cycle.found ? std::to_string(cycle.preperiod) : "null";
    const std::string period = cycle.found ? std::to_string(cycle.period) : "null";
    const std::string population = cycle.found ? std::to_string(cycle.population_end) : "null";
    if (!options.json) {
        if (!cycle.found) return "none within " + std::to_string(limit) + " generations\n";
        return "preperiod " + preperiod + ", period " + period + ", population " + population + "\n";
    }
    const std::string start = start_text(options);
    // A random start is written as a bare number and the centre start as a string: seed 42 gives
    // "start": 42, the other "start": "centre".
    return "{\"rule\": \"" + run.grid.rule_digits() + "\", \"bs\": \"" + run.grid.rule_bs() +
           "\", \"size\": " + std::to_string(run.grid.size()) +
           ", \"mirror\": " + (run.grid.mirror() ? "true" : "false") +
           ", \"start\": " + (options.random_start ? start : "\"" + start + "\"") +
           ", \"limit\": " + std::to_string(limit) + ", \"preperiod\": " + preperiod +
           ", \"period\": " + period + ", \"population\": " + population + "}\n";
}

int print_cycle(RenderRun& run) {
    // The search and the report share this one value, so "none within L generations" names the
    // bound really used.
    const uint64_t limit = cycle_limit_of(run.options, run.grid.size());
    const Clock::time_point start = Clock::now();
    const Cycle cycle = find_cycle(run.grid, limit, &run.pool);
    if (run.options.verbose)
        std::fprintf(stderr, "vexilant-render: cycle search of %llu steps in %.6f s\n",
                     static_cast<unsigned long long>(cycle.steps), seconds_since(start));
    const std::string report = cycle_report(cycle, run, limit);
    // fputs may only fill the buffer, so a full disk or closed pipe can first show at the flush;
    // both results are checked.
    if (std::fputs(report.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
        return render_failure("Cannot write the cycle to standard output");
    return 0;
}

// The first entry of series belongs to first_generation itself: 5 and 8 counted from 100 give the
// rows 100,5 and 101,8.
std::vector<uint8_t> population_stats_bytes(const std::vector<int64_t>& series, uint64_t first_generation,
                                            bool json) {
    std::string text = json ? "[\n" : "generation,population\n";
    for (size_t g = 0; g < series.size(); ++g) {
        const std::string generation = std::to_string(first_generation + g);
        // JSON allows no comma after the last object, so the last one ends without it. An empty
        // series still gives a valid empty array.
        if (json)
            text += "{\"generation\": " + generation +
                    ", \"population\": " + std::to_string(series[g]) +
                    (g + 1 < series.size() ? "},\n" : "}\n");
        else
            text += generation + "," + std::to_string(series[g]) + "\n";
    }
    if (json) text += "]\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

int write_orbit_files(RenderRun& run) {
    const RenderOptions& options = run.options;
    // The plot marks the cycle: it is searched on a copy of the start before the growth.
    Cycle cycle;
    if (!options.plot_path.empty())
        cycle = find_cycle(run.grid, cycle_limit_of(options, run.grid.size()), &run.pool);
    Progress progress;
    progress_begin(&progress, progress_wanted(options.quiet, STDERR_FILENO, options.progress) ? stderr : nullptr,
                   static_cast<int64_t>(options.generations));
    // One walk serves both files, so asking for stats and plot together steps the grid only once.
    const std::vector<int64_t> series =
        record_population(&run.grid, options.generations, &run.pool, nullptr,
                          [&](uint64_t done) { progress_update(&progress, static_cast<int64_t>(done)); });
    progress_end(&progress);
    std::string error;
    // Stats are written first: if that fails no plot is tried, and if the plot fails the stats
    // file is already there.
    if (!options.stats_path.empty()) {
        const bool json = options.stats_form == OutputForm::Json;
        if (!write_file_bytes(options.stats_path, population_stats_bytes(series, run.first_generation, json), &error))
            return render_failure(error);
    }
    if (!options.plot_path.empty()) {
        PlotRequest plot;
        // The request only points at series, which must stay alive and unchanged until the plot is
        // written.
        plot.series = &series;
        plot.first_generation = run.first_generation;
        plot.cycle = cycle;
        // The same bound as the search above, so the plot can say how far a cycle was looked for.
        plot.limit = cycle_limit_of(options, run.grid.size());
        plot.rule = run.grid.rule_digits();
        plot.rule_bs = run.grid.rule_bs();
        plot.grid_size = run.grid.size();
        plot.mirror = run.grid.mirror();
        plot.start = start_text(options);
        plot.size = options.plot_size;
        if (!write_population_plot(options.plot_path, options.plot_form, plot, &error)) return render_failure(error);
    }
    return 0;
}
