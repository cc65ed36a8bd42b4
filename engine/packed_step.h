// One generation on the packed octant (packed_store.h), on the widest code path the processor
// runs: AVX-512, AVX2, SSE2, WebAssembly SIMD or plain 64-bit words (the scalar path). Every path gives the
// cells of the byte step (generation_step.h) bit for bit. SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "packed_store.h"

namespace vexilant {

class WorkerPool;

enum class PackedPath : uint8_t { Scalar = 0, Sse2 = 1, Avx2 = 2, Avx512 = 3, Simd128 = 4 };
constexpr int32_t PACKED_PATH_COUNT = 5;

// "scalar", "sse2", "avx2", "avx512", "simd128".
const char* packed_path_name(PackedPath path);

// Whether this build and this processor can run the path; the scalar one always can.
bool packed_path_available(PackedPath path);

// The available paths, the scalar one first, into paths[0 .. PACKED_PATH_COUNT - 1]; how many.
int32_t available_packed_paths(PackedPath* paths);

// The path step_packed uses: the widest available one, chosen on first use.
PackedPath chosen_packed_path();

// Fewest cells a band of a threaded packed step gets: a band of fewer costs more in handing out
// than its sums.
constexpr int64_t PACKED_MIN_BAND_CELLS = 1 << 17;

// The bands step_packed splits a grid of this size into on pool; 1 without one.
int32_t packed_band_count(int32_t grid_size, const WorkerPool* pool);

// next's cells = the rule on the 3 x 3 block sums of cur's cells, the surroundings of the grid dead
// or, with mirror, the mirrored inner ring. cur's cells stay, its ghosts and trailing row are
// rewritten; only cell words of next are written. No allocation. Large grids are split into bands
// of rows on pool (null: this thread alone).
void step_packed(PackedBuffer next, PackedBuffer cur, int32_t grid_size, const uint8_t* rule_table,
                 bool mirror, WorkerPool* pool = nullptr);

// step_packed on the given path (an unavailable one falls back to the scalar one) in band_count bands;
// the result is the same for every path and count.
void step_packed_in_bands(PackedPath path, PackedBuffer next, PackedBuffer cur, int32_t grid_size,
                          const uint8_t* rule_table, bool mirror, int32_t band_count, WorkerPool* pool);

// Rewrites the right ghosts of rows y_first .. y_last and, when y_last is h, the trailing row.
// Safe for disjoint row ranges on different threads at once.
void refresh_packed_ghosts(PackedBuffer cur, int32_t grid_size, bool mirror, int32_t y_first, int32_t y_last);

// The sums of rows y_first .. y_last on each path, from cur with fresh ghosts; table's entries 0 .. 9.
// The vector paths must only be called when available.
void packed_rows_scalar(PackedBuffer next, const PackedWord* cur, const uint8_t* table, int32_t y_first,
                        int32_t y_last);
void packed_rows_sse2(PackedBuffer next, const PackedWord* cur, const uint8_t* table, int32_t y_first,
                      int32_t y_last);
void packed_rows_avx2(PackedBuffer next, const PackedWord* cur, const uint8_t* table, int32_t y_first,
                      int32_t y_last);
void packed_rows_avx512(PackedBuffer next, const PackedWord* cur, const uint8_t* table, int32_t y_first,
                        int32_t y_last);
void packed_rows_simd128(PackedBuffer next, const PackedWord* cur, const uint8_t* table, int32_t y_first,
                         int32_t y_last);

bool cpu_runs_sse2();
bool cpu_runs_avx512();

}  // namespace vexilant
