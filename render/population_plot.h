// The population plot (--plot): population and density over the generations, the cycle marked
// and named in a legend, as SVG (text as text), PDF or PNG.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/orbit.h"
#include "output/output_forms.h"
#include "render/figure.h"
#include "render/figure_style.h"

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
    FigureSize size = FIGURE_SIZES[0];
};

// The plot as a figure: a title naming the rule, size, boundary and start; a legend of the curve,
// the cycle's start (dashed) and one period (shaded), or of the cycle not found; live cells on
// the left axis and density on the right, the highest point below the frame.
Figure population_plot_figure(const PlotRequest& request);

// population_plot_figure's file in form (SVG, PDF or PNG) written to path through the one file
// writer. False with *error set.
bool write_population_plot(const std::string& path, OutputForm form, const PlotRequest& request, std::string* error);
