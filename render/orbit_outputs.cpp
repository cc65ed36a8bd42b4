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

using namespace vexilant;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string start_text(const RenderOptions& options) {
    if (!options.pattern_path.empty()) return "pattern";
    return options.random_start ? std::to_string(options.random_seed) : "centre";
}

// Steps count generations with the progress display; nothing is allocated in the loop.
void step_with_progress(RenderRun& run, uint64_t count) {
    Progress progress;
    const int64_t total = count > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(count);
    progress_begin(&progress, progress_wanted(run.options.quiet, STDERR_FILENO) ? stderr : nullptr, total);
    for (uint64_t g = 0; g < count; ++g) {
        run.grid.step(&run.pool);
        progress_update(&progress,
                        g + 1 > static_cast<uint64_t>(total) ? total : static_cast<int64_t>(g + 1));
    }
    progress_end(&progress);
}

}  // namespace

void grow_to_generation(RenderRun& run) {
    const RenderOptions& options = run.options;
    Grid& grid = run.grid;
    const uint64_t target = options.generations;
    const int n = grid.size();
    const uint64_t limit = cycle_limit_of(options, n);
    const Clock::time_point start = Clock::now();
    if (target > limit) {
        const Cycle cycle = find_cycle(grid, limit, &run.pool);
        if (cycle.found) {
            const uint64_t reduced = reduced_generation(cycle, target);
            jump_to_generation(&grid, cycle, target, &run.pool);
            if (options.verbose)
                std::fprintf(
                    stderr,
                    "vexilant-render: cycle found (preperiod %llu, period %llu) in %llu steps; generation "
                    "%llu of %d x %d cells is generation %llu, reached in %.6f s\n",
                    static_cast<unsigned long long>(cycle.preperiod),
                    static_cast<unsigned long long>(cycle.period),
                    static_cast<unsigned long long>(cycle.steps), static_cast<unsigned long long>(target), n,
                    n, static_cast<unsigned long long>(reduced), seconds_since(start));
            return;
        }
        if (options.verbose)
            std::fprintf(
                stderr,
                "vexilant-render: no cycle within %llu generations (%llu steps, %.6f s): stepping all "
                "%llu generations\n",
                static_cast<unsigned long long>(limit), static_cast<unsigned long long>(cycle.steps),
                seconds_since(start), static_cast<unsigned long long>(target));
    }
    const Clock::time_point stepping = Clock::now();
    step_with_progress(run, target);
    if (options.verbose) {
        const double seconds = seconds_since(stepping);
        std::fprintf(stderr,
                     "vexilant-render: %llu generations of %d x %d cells in %.6f s, %.1f generations/s\n",
                     static_cast<unsigned long long>(target), n, n, seconds,
                     seconds > 0 ? static_cast<double>(target) / seconds : 0.0);
    }
}

std::string cycle_report(const Cycle& cycle, const RenderRun& run, uint64_t limit) {
    const RenderOptions& options = run.options;
    const std::string preperiod = cycle.found ? std::to_string(cycle.preperiod) : "null";
    const std::string period = cycle.found ? std::to_string(cycle.period) : "null";
    const std::string population = cycle.found ? std::to_string(cycle.population_end) : "null";
    if (!options.json) {
        if (!cycle.found) return "none within " + std::to_string(limit) + " generations\n";
        return "preperiod " + preperiod + ", period " + period + ", population " + population + "\n";
    }
    const std::string start = start_text(options);
    return "{\"rule\": \"" + run.grid.rule_digits() + "\", \"bs\": \"" + run.grid.rule_bs() +
           "\", \"size\": " + std::to_string(run.grid.size()) +
           ", \"mirror\": " + (run.grid.mirror() ? "true" : "false") +
           ", \"start\": " + (options.random_start ? start : "\"" + start + "\"") +
           ", \"limit\": " + std::to_string(limit) + ", \"preperiod\": " + preperiod +
           ", \"period\": " + period + ", \"population\": " + population + "}\n";
}

int print_cycle(RenderRun& run) {
    const uint64_t limit = cycle_limit_of(run.options, run.grid.size());
    const Clock::time_point start = Clock::now();
    const Cycle cycle = find_cycle(run.grid, limit, &run.pool);
    if (run.options.verbose)
        std::fprintf(stderr, "vexilant-render: cycle search of %llu steps in %.6f s\n",
                     static_cast<unsigned long long>(cycle.steps), seconds_since(start));
    const std::string report = cycle_report(cycle, run, limit);
    if (std::fputs(report.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
        return render_failure("Cannot write the cycle to standard output");
    return 0;
}

std::vector<uint8_t> population_stats_bytes(const std::vector<int64_t>& series, uint64_t first_generation,
                                            bool json) {
    std::string text = json ? "[\n" : "generation,population\n";
    for (size_t g = 0; g < series.size(); ++g) {
        const std::string generation = std::to_string(first_generation + g);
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
    progress_begin(&progress, progress_wanted(options.quiet, STDERR_FILENO) ? stderr : nullptr,
                   static_cast<int64_t>(options.generations));
    const std::vector<int64_t> series =
        record_population(&run.grid, options.generations, &run.pool, nullptr,
                          [&](uint64_t done) { progress_update(&progress, static_cast<int64_t>(done)); });
    progress_end(&progress);
    std::string error;
    if (!options.stats_path.empty()) {
        const bool json = options.stats_form == OutputForm::Json;
        if (!write_file_bytes(options.stats_path, population_stats_bytes(series, run.first_generation, json), &error))
            return render_failure(error);
    }
    if (!options.plot_path.empty()) {
        PlotRequest plot;
        plot.series = &series;
        plot.first_generation = run.first_generation;
        plot.cycle = cycle;
        plot.limit = cycle_limit_of(options, run.grid.size());
        plot.rule = run.grid.rule_digits();
        plot.rule_bs = run.grid.rule_bs();
        plot.grid_size = run.grid.size();
        plot.mirror = run.grid.mirror();
        plot.start = start_text(options);
        if (!write_population_plot(options.plot_path, options.plot_form, plot, &error)) return render_failure(error);
    }
    return 0;
}
