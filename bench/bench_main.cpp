// The benchmark program's entry: Google Benchmark's usual options, and one of its own that writes
// the benchmarks' start grid as a pattern file for other programs timed on the same start.
// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bench_start.h"
#include "bench/store_sweep.h"
#include "engine/octant_store.h"

using namespace vexilant;

// vexilant_bench --write-start N RULE FILE [GENERATIONS]: the N x N start grid as RLE with the rule
// line RULE, or the grid GENERATIONS steps of rule 12359 later. vexilant_bench --store-sweep
// [THREADS]: bench/store_sweep.h.
int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--store-sweep") == 0) {
        const long threads = argc >= 3 ? std::strtol(argv[2], nullptr, 10) : 1;
        if (argc > 3 || threads < 1 || threads > 1024) {
            std::fprintf(stderr, "usage: %s --store-sweep [THREADS]\n", argv[0]);
            return 2;
        }
        return run_store_sweep(static_cast<int>(threads));
    }
    if (argc >= 2 && std::strcmp(argv[1], "--write-start") == 0) {
        if (argc != 5 && argc != 6) {
            std::fprintf(stderr, "usage: %s --write-start N RULE FILE [GENERATIONS]\n", argv[0]);
            return 2;
        }
        const long n = std::strtol(argv[2], nullptr, 10);
        if (n < 1 || n > MAX_GRID_SIZE || n % 2 == 0) {
            std::fprintf(stderr, "%s: the grid size must be odd, from 1 to %d\n", argv[0], MAX_GRID_SIZE);
            return 2;
        }
        const long generations = argc == 6 ? std::strtol(argv[5], nullptr, 10) : 0;
        if (generations < 0 || generations > 1000000) {
            std::fprintf(stderr, "%s: the generations must be from 0 to 1000000\n", argv[0]);
            return 2;
        }
        if (!write_start_rle(argv[4], static_cast<int32_t>(n), argv[3], static_cast<int32_t>(generations))) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[4]);
            return 1;
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
