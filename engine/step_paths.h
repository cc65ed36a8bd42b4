// The code paths of the generation step's sums (scalar, SSSE3, AVX2, WebAssembly SIMD), for the
// dispatcher and tests.
//
// Every path gives the same bytes: next(x, y) = table[3x3 sum of cur around (x, y)] for the rows it
// is given, written only into cell bytes of next. They differ only in how many cells one
// instruction handles; step_octant picks the widest the processor runs, once per process.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "cell_types.h"
#include "generation_step.h"

namespace vexilant {

class WorkerPool;

enum class StepPath : uint8_t { Scalar = 0, Ssse3 = 1, Avx2 = 2, Simd128 = 3 };
constexpr int32_t STEP_PATH_COUNT = 4;

// Lowest row a vector path takes: rows below it have fewer cells (y + 1) than one vector.
constexpr int32_t SSSE3_FIRST_ROW = 15;
constexpr int32_t SIMD128_FIRST_ROW = 15;
constexpr int32_t AVX2_FIRST_ROW = 31;

// "scalar", "ssse3", "avx2", "simd128".
const char* step_path_name(StepPath path);

// Whether this build and this processor can run the path; the scalar path always can.
bool step_path_available(StepPath path);

// Writes the available paths, scalar first, into paths[0 .. STEP_PATH_COUNT - 1]; returns how many.
int32_t available_step_paths(StepPath* paths);

// The path step_octant uses: the widest available one, chosen on first use.
StepPath chosen_step_path();

// Fewest cells a band of a threaded step gets: handing a band to a worker and waiting for it costs
// about a microsecond, the sums of this many cells several times that.
constexpr int64_t STEP_MIN_BAND_CELLS = 32768;

// The bands step_octant splits a grid of this size into on pool: BANDS_PER_THREAD per thread of
// the pool (engine/worker_pool.h), fewer where bands would be smaller than STEP_MIN_BAND_CELLS; 1
// with one thread or without a pool.
int32_t step_band_count(int32_t grid_size, const WorkerPool* pool);

// First row of band `band` of band_count bands of nearly equal cell counts over rows 0 .. h (row y
// holds y + 1 cells): 0 for band 0, h + 1 for band band_count. A band may be empty in a tiny grid.
int32_t step_band_first_row(int32_t h, int32_t band, int32_t band_count);

// Whether the bands of such a split refresh the ghosts at their edges themselves, each edge by
// whichever of its two bands needs it first: when every band holds three rows or more. Else the
// caller refreshes them before the bands start.
bool step_bands_refresh_their_edges(int32_t grid_size, int32_t band_count);

// step_octant on the given path, split into band_count bands of rows on pool (null: all on this
// thread), each refreshing the ghosts its rows read before their sums. The result is the same for
// every count.
void step_octant_in_bands(StepPath path, OctantBuffer next, OctantBuffer cur, int32_t grid_size,
                          const uint8_t* rule_table, bool mirror, int32_t band_count, WorkerPool* pool,
                          StepLayout* layout = nullptr);

// step_octant on the given path, in step_band_count bands; an unavailable path falls back to the
// scalar one.
void step_octant_with(StepPath path, OctantBuffer next, OctantBuffer cur, int32_t grid_size,
                      const uint8_t* rule_table, bool mirror, WorkerPool* pool, StepLayout* layout = nullptr);

// The sums of rows y_first .. y_last (inclusive) from cur, whose ghosts are already refreshed.
// table is 16 bytes, entries 0 .. 9 used. The vector paths need y_first >= their first row and
// must only be called when available.
void sum_rows_scalar(OctantBuffer next, const uint8_t* cur, const uint8_t* table, int32_t y_first,
                     int32_t y_last);
void sum_rows_ssse3(OctantBuffer next, const uint8_t* cur, const uint8_t* table, int32_t y_first,
                    int32_t y_last);
void sum_rows_avx2(OctantBuffer next, const uint8_t* cur, const uint8_t* table, int32_t y_first,
                   int32_t y_last);
void sum_rows_simd128(OctantBuffer next, const uint8_t* cur, const uint8_t* table, int32_t y_first,
                      int32_t y_last);

// Processor support, asked once; false on builds for other processors. WebAssembly SIMD is there
// exactly in a module built with it (one that loads at all runs it).
bool cpu_runs_ssse3();
bool cpu_runs_avx2();
bool cpu_runs_simd128();

}  // namespace vexilant
