// The population plot (--plot): population over the generations, the cycle marked, drawn with cairo.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/orbit.h"
#include "output/output_forms.h"

struct PlotRequest {
    const std::vector<int64_t>* series = nullptr;  // population at generations 0 .. size - 1 from the start
    uint64_t first_generation = 0;                 // the start's own count: a pattern file's Gen=
    vexilant::Cycle cycle;                         // found or not; marked where it lies in the range
    uint64_t limit = 0;                            // the search's limit, named when none was found
    std::string rule;                              // "12359"
    std::string rule_bs;                           // "B1235/S01248"
    int32_t grid_size = 0;
    bool mirror = false;
    std::string start;  // "centre", a seed, "pattern"
};

// The plot's file bytes in form (SVG, PDF or PNG; anything else is SVG). Empty, with *error
// cairo's reason, when cairo fails.
std::vector<uint8_t> population_plot_bytes(OutputForm form, const PlotRequest& request, std::string* error);

// population_plot_bytes written to path through the one file writer. False with *error set.
bool write_population_plot(const std::string& path, OutputForm form, const PlotRequest& request, std::string* error);
