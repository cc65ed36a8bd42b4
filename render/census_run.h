// The renderer's census (--census): its cases from the options, run on every core, and its tables.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/census.h"
#include "render/render_options.h"

namespace vexilant {
class WorkerPool;
}

// One row of the table: the case and what its orbit did.
struct CensusRow {
    vexilant::CensusCase one;
    vexilant::CensusResult result;
};

// The cases the options ask for, in the table's order (engine/census.h's census_cases).
vexilant::Refusal census_cases_of(const RenderOptions& options, std::vector<vexilant::CensusCase>* cases);

// Called, one call at a time, with each run of finished cases that continues the rows handed over
// so far (in case order): a batch to store. False stops handing out further cases.
using CensusSink = std::function<bool(const std::vector<CensusRow>& batch)>;

// Runs every case not marked skip, each on one of pool's threads; the rows do not depend on the
// threads. progress (may be empty) gets the cases done and their total, from one thread at a time.
// Returns the rows of the cases run, in case order; false (rows so far) when a case ran short of
// memory or the sink refused.
bool run_census(const std::vector<vexilant::CensusCase>& cases, const std::vector<bool>& skip,
                vexilant::WorkerPool* pool, const CensusSink& sink,
                const std::function<void(int64_t done, int64_t total)>& progress,
                std::vector<CensusRow>* rows);

// The census the options ask for, written to options.output_path. The exit code.
int render_census(const RenderOptions& options);
