// The renderer's orbit outputs: the growth to any generation (with the cycle jump), --cycle and --stats.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/orbit.h"
#include "render/render_run.h"

// Grows run.grid, at the start, to options.generations: past the cycle limit the cycle is searched
// first and the grid jumps to the generation with the same cells; else (or when none is found)
// every generation is stepped with the progress display. -v says which on stderr.
void grow_to_generation(RenderRun& run);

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
