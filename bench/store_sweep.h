// The byte step against the packed step at many grid sizes, for the sizes between the benchmarks'.
// SPDX-License-Identifier: MIT
#pragma once

// vexilant_bench --store-sweep [THREADS]: both steps as the programs run them, on a pool of
// THREADS (default 1), at every odd size to 2047 and at a spread of larger ones to 32767, each
// timed in alternating batches and the least disturbed batch kept. Prints a line per size (N, ns
// per generation of each, how many times the packed step is faster), then the slowest ratio and
// every size where the packed step is the slower. Returns 0, or 1 when memory is short.
int run_store_sweep(int threads);
