// The renderer's orbit outputs: the growth to any generation (with the cycle jump), --cycle and --stats.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/orbit.h"
#include "render/render_run.h"

// Grows run.grid, at the start, to options.generations in the orbit's own time (engine/orbit.h's
// grow_in_orbit_time: the cycle search goes on as it steps, up to --cycle-limit when given, and a
// cycle found jumps the rest of the way), with the progress display. -v says how on stderr.
// Returns 0; a SIGINT, SIGTERM or SIGHUP during it ends the program as that signal does, after a
// line saying how far it got and with nothing written.
int grow_to_generation(RenderRun& run);

// The --cycle report of the orbit from run.grid's start: "preperiod P, period Q, population X" or
// "none within L generations", or with json one JSON object; ends with a newline.
std::string cycle_report(const vexilant::Cycle& cycle, const RenderRun& run, uint64_t limit);

// Searches the cycle from run.grid (the start) and prints the report on stdout. The exit code.
int print_cycle(RenderRun& run);

// The --stats file's bytes: CSV "generation,population" rows, or a JSON array of objects, the
// generations counted from first_generation (a pattern file's own count).
std::vector<uint8_t> population_stats_bytes(const std::vector<int64_t>& series, uint64_t first_generation,
                                            bool json);

// Steps run.grid (the start) through every generation to options.generations, keeping each
// population, then writes --stats and --plot as asked; the grid is left at the last generation.
// The exit code.
int write_orbit_files(RenderRun& run);
