// One generation on the octant: ghost bytes refreshed once per generation, then sliding 3x3 sums,
// by bands of rows on the worker pool, on the widest code path the processor runs (the vector paths
// live in engine/step_sums_*.cpp).
// SPDX-License-Identifier: MIT
#include "generation_step.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "octant_store.h"
#include "step_paths.h"
#include "worker_pool.h"

namespace vexilant {

namespace {

inline void copy_byte(OctantBuffer b, int32_t to_x, int32_t to_y, int32_t from_x, int32_t from_y) {
    b[cell_index(to_x, to_y)] = b[cell_index(from_x, from_y)];
}

// Row -1 and the left ghost of row 0 are images of cells across the axis and the diagonal.
void refresh_leading_ghosts(OctantBuffer cur) {
    copy_byte(cur, -1, -1, 1, 1);
    copy_byte(cur, 0, -1, 0, 1);
    copy_byte(cur, 1, -1, 1, 1);
    copy_byte(cur, -1, 0, 0, 1);
}

// For y = y_first .. y_last: the right ghosts of row y (the second only below row h) and the left
// ghost of row y + 1. Right ghosts mirror across the diagonal, left ghosts across the axis. Sources
// beyond the edge lie in the trailing row, which holds 0 without mirror mode and is rewritten by
// refresh_outer_ghosts with it. Every source is a cell or a trailing-row byte at x >= 0, never a
// ghost written here, so the copies do not depend on one another or on their order.
void refresh_row_ghosts(OctantBuffer cur, int32_t h, int32_t y_first, int32_t y_last) {
    // Offsets from o = cell_index(0, y): row y + 1 starts at o + y + 4, row y + 2 at o + 2y + 9.
    ptrdiff_t o = cell_index(0, y_first);
    for (int32_t y = y_first; y <= y_last; ++y) {
        cur[o + y + 1] = cur[o + 2 * y + 4];                  // (y + 1, y) <- (y, y + 1)
        if (y <= h - 1) cur[o + y + 2] = cur[o + 3 * y + 9];  // (y + 2, y) <- (y, y + 2)
        cur[o + y + 3] = cur[o + y + 5];                      // (-1, y + 1) <- (1, y + 1)
        o += y + 4;
    }
}

// Mirror mode, after every row's ghosts: the ring beyond the edge repeats the ring one cell inside
// it. Needs h >= 1. Overwrites the stale trailing-row values that refresh_row_ghosts copied.
void refresh_outer_ghosts(OctantBuffer cur, int32_t h) {
    copy_byte(cur, h + 1, h, h - 1, h);
    copy_byte(cur, -1, h + 1, -1, h - 1);
    // (x, h + 1) <- (x, h - 1) for x = 0 .. h; the last byte is the right ghost (h, h - 1).
    std::memcpy(cur + cell_index(0, h + 1), cur + cell_index(0, h - 1), static_cast<size_t>(h + 1));
    copy_byte(cur, h + 1, h + 1, h - 1, h + 1);
    copy_byte(cur, h + 1, h - 1, h + 1, h + 1);
}

// The sums of rows y_first .. y_last on `path`: each vector path takes the rows long enough for
// its vectors, the narrower paths the rows before them. The 16-cell rows go to SSSE3 on x86 and to
// wasm SIMD in the web module; AVX2 takes the rows wide enough for 32 cells.
void sum_rows_on(StepPath path, OctantBuffer next, const uint8_t* cur, const uint8_t* table, int32_t y_first,
                 int32_t y_last) {
    const bool wasm = path == StepPath::Simd128;
    const auto sum_rows_16 = wasm ? sum_rows_simd128 : sum_rows_ssse3;
    const int32_t first_16 = path == StepPath::Scalar ? y_last + 1
                             : wasm                   ? SIMD128_FIRST_ROW
                                                      : SSSE3_FIRST_ROW;
    const int32_t avx2_first = path == StepPath::Avx2 ? AVX2_FIRST_ROW : y_last + 1;
    int32_t y = y_first;
    const int32_t scalar_last = std::min(y_last, first_16 - 1);
    if (y <= scalar_last) {
        sum_rows_scalar(next, cur, table, y, scalar_last);
        y = scalar_last + 1;
    }
    const int32_t last_16 = std::min(y_last, avx2_first - 1);
    if (y <= last_16) {
        sum_rows_16(next, cur, table, y, last_16);
        y = last_16 + 1;
    }
    if (y <= y_last) sum_rows_avx2(next, cur, table, y, y_last);
}

// The first rows of the bands of one split (StepLayout of engine/generation_step.h).
using BandLayout = StepLayout;

void make_band_layout(BandLayout* layout, int32_t h, int32_t band_count) {
    layout->h = h;
    layout->band_count = band_count;
    layout->edges_in_bands = true;
    for (int32_t band = 0; band <= band_count; ++band) {
        layout->first_row[band] = step_band_first_row(h, band, band_count);
        if (band > 0 && layout->first_row[band] - layout->first_row[band - 1] < 3)
            layout->edges_in_bands = false;
    }
}

// A band edge's ghosts (refresh_row_ghosts of the two rows before the edge) are read by the bands
// on both sides; the first of the two to need them refreshes them, the other waits the little
// while that takes.
enum EdgeState : uint8_t { EDGE_STALE = 0, EDGE_BEING_REFRESHED = 1, EDGE_FRESH = 2 };

// One edge's state, in a cache line of its own: the bands on either side of every edge change
// theirs at about the same time.
struct alignas(64) Edge {
    std::atomic<uint8_t> state;
};

// What one band of a threaded step needs; bands sum disjoint row ranges of next.
struct StepJob {
    StepPath path;
    OctantBuffer next;
    OctantBuffer cur;
    const uint8_t* table;
    int32_t h;
    bool mirror;
    const BandLayout* layout;
    Edge edges[MAX_STEP_BANDS];  // edge k lies before band k's first row, 1 <= k < band_count
};

void refresh_edge_once(StepJob& job, int32_t edge) {
    std::atomic<uint8_t>& state = job.edges[edge].state;
    uint8_t seen = state.load(std::memory_order_acquire);
    if (seen == EDGE_STALE &&
        state.compare_exchange_strong(seen, EDGE_BEING_REFRESHED, std::memory_order_acquire)) {
        const int32_t start = job.layout->first_row[edge];
        refresh_row_ghosts(job.cur, job.h, start - 2, start - 1);
        state.store(EDGE_FRESH, std::memory_order_release);
        return;
    }
    // Another band holds it for two rows of copies; a yield in case its thread was descheduled.
    for (int spins = 0; state.load(std::memory_order_acquire) != EDGE_FRESH; ++spins) {
        cpu_relax();
        if ((spins & 1023) == 1023) sched_yield();
    }
}

// A band of a split whose bands hold three rows or more: the ghosts of its own rows, those of its
// edges when first needed, then the sums. The grid's leading and trailing ghosts are read by the
// first and last band only, which refresh them.
void sum_band_refreshing_edges(void* context, int32_t band, int32_t band_count, int32_t) {
    StepJob& job = *static_cast<StepJob*>(context);
    const int32_t h = job.h;
    const int32_t y_first = job.layout->first_row[band];
    const int32_t y_end = job.layout->first_row[band + 1];
    if (band == 0)
        refresh_leading_ghosts(job.cur);
    else
        refresh_edge_once(job, band);
    if (band == band_count - 1) {
        refresh_row_ghosts(job.cur, h, y_first, h);
        if (job.mirror && h > 0) refresh_outer_ghosts(job.cur, h);
        sum_rows_on(job.path, job.next, job.cur, job.table, y_first, h);
        return;
    }
    refresh_row_ghosts(job.cur, h, y_first, y_end - 3);
    sum_rows_on(job.path, job.next, job.cur, job.table, y_first, y_end - 3);
    refresh_edge_once(job, band + 1);
    sum_rows_on(job.path, job.next, job.cur, job.table, y_end - 2, y_end - 1);
}

// The ghosts of rows y (those refresh_row_ghosts(y) writes) that a band of a split with small
// bands refreshes itself: all but the last two rows of the band and the last three of the grid,
// which the caller does first. So every ghost byte is written by one thread.
int32_t band_ghost_rows_end(int32_t h, int32_t band_end) { return std::min(band_end - 3, h - 3); }

void sum_band_after_edges(void* context, int32_t band, int32_t band_count, int32_t) {
    const StepJob& job = *static_cast<const StepJob*>(context);
    const int32_t y_first = step_band_first_row(job.h, band, band_count);
    const int32_t y_end = step_band_first_row(job.h, band + 1, band_count);
    const int32_t ghosts_end = band_ghost_rows_end(job.h, y_end);
    if (y_first <= ghosts_end) refresh_row_ghosts(job.cur, job.h, y_first, ghosts_end);
    if (y_first < y_end) sum_rows_on(job.path, job.next, job.cur, job.table, y_first, y_end - 1);
}

// The ghosts no band of a split with small bands refreshes: the leading ones, the last two rows of
// every band, the last three rows of the grid and, with mirror mode, the outer ring (which reads
// rows h - 2 .. h).
void refresh_edge_ghosts(OctantBuffer cur, int32_t h, bool mirror, int32_t band_count) {
    refresh_leading_ghosts(cur);
    for (int32_t band = 1; band < band_count; ++band) {
        const int32_t start = step_band_first_row(h, band, band_count);
        if (start >= 1) refresh_row_ghosts(cur, h, std::max(0, start - 2), start - 1);
    }
    refresh_row_ghosts(cur, h, std::max(0, h - 2), h);
    if (mirror && h > 0) refresh_outer_ghosts(cur, h);
}

}  // namespace

int32_t step_band_first_row(int32_t h, int32_t band, int32_t band_count) {
    if (band <= 0) return 0;
    if (band >= band_count) return h + 1;
    // Rows 0 .. y - 1 hold y (y + 1) / 2 cells; the band starts at the first row where the cells
    // before it reach its share of the whole.
    const int64_t total = static_cast<int64_t>(h + 1) * (h + 2) / 2;
    const int64_t before = total * band / band_count;
    auto cells_before = [](int64_t y) { return y * (y + 1) / 2; };
    int64_t y = static_cast<int64_t>(std::sqrt(2.0 * static_cast<double>(before)));
    while (y > 0 && cells_before(y - 1) >= before) --y;
    while (cells_before(y) < before) ++y;
    return static_cast<int32_t>(std::min<int64_t>(y, h + 1));
}

bool step_bands_refresh_their_edges(int32_t grid_size, int32_t band_count) {
    if (band_count <= 1 || band_count > MAX_STEP_BANDS) return false;
    BandLayout layout;
    make_band_layout(&layout, grid_size / 2, band_count);
    return layout.edges_in_bands;
}

int32_t step_band_count(int32_t grid_size, const WorkerPool* pool) {
    const int32_t h = grid_size / 2;
    const int64_t cells = static_cast<int64_t>(h + 1) * (h + 2) / 2;
    return bands_worth(pool, cells, STEP_MIN_BAND_CELLS, h + 1);
}

void refresh_ghosts(OctantBuffer cur, int32_t grid_size, bool mirror) {
    const int32_t h = grid_size / 2;
    refresh_leading_ghosts(cur);
    refresh_row_ghosts(cur, h, 0, h);
    // A grid of one cell has no inner ring to mirror; its surroundings stay dead.
    if (mirror && h > 0) refresh_outer_ghosts(cur, h);
}

void sum_rows_scalar(OctantBuffer next, const uint8_t* cur, const uint8_t* table, int32_t y_first,
                     int32_t y_last) {
    for (int32_t y = y_first; y <= y_last; ++y) {
        // Rows y - 1, y, y + 1 seen from column 0; x = -1 is each row's left ghost.
        const uint8_t* above = cur + cell_index(0, y - 1);
        const uint8_t* row = cur + cell_index(0, y);
        const uint8_t* below = cur + cell_index(0, y + 1);
        uint8_t* out = next + cell_index(0, y);
        uint32_t left = above[-1] + row[-1] + below[-1];
        uint32_t middle = above[0] + row[0] + below[0];
        for (int32_t x = 0; x <= y; ++x) {
            const uint32_t right = above[x + 1] + row[x + 1] + below[x + 1];
            out[x] = table[left + middle + right];
            left = middle;
            middle = right;
        }
    }
}

const char* step_path_name(StepPath path) {
    switch (path) {
        case StepPath::Ssse3:
            return "ssse3";
        case StepPath::Avx2:
            return "avx2";
        case StepPath::Simd128:
            return "simd128";
        case StepPath::Scalar:
            break;
    }
    return "scalar";
}

bool step_path_available(StepPath path) {
    switch (path) {
        case StepPath::Ssse3:
            return cpu_runs_ssse3();
        case StepPath::Avx2:
            return cpu_runs_avx2() && cpu_runs_ssse3();
        case StepPath::Simd128:
            return cpu_runs_simd128();
        case StepPath::Scalar:
            break;
    }
    return true;
}

int32_t available_step_paths(StepPath* paths) {
    int32_t count = 0;
    for (StepPath path : {StepPath::Scalar, StepPath::Simd128, StepPath::Ssse3, StepPath::Avx2})
        if (step_path_available(path)) paths[count++] = path;
    return count;
}

StepPath chosen_step_path() {
    static const StepPath chosen = step_path_available(StepPath::Avx2)      ? StepPath::Avx2
                                   : step_path_available(StepPath::Ssse3)   ? StepPath::Ssse3
                                   : step_path_available(StepPath::Simd128) ? StepPath::Simd128
                                                                            : StepPath::Scalar;
    return chosen;
}

void step_octant_in_bands(StepPath path, OctantBuffer next, OctantBuffer cur, int32_t grid_size,
                          const uint8_t* rule_table, bool mirror, int32_t band_count, WorkerPool* pool,
                          StepLayout* layout) {
    const int32_t h = grid_size / 2;
    // The vector paths look up 16 entries at once; sums never exceed 9, the rest stays 0.
    alignas(16) uint8_t table[16] = {};
    std::memcpy(table, rule_table, 10);
    if (!step_path_available(path)) path = StepPath::Scalar;

    if (band_count <= 1) {
        refresh_ghosts(cur, grid_size, mirror);
        sum_rows_on(path, next, cur, table, 0, h);
        return;
    }
    StepJob job;
    job.path = path;
    job.next = next;
    job.cur = cur;
    job.table = table;
    job.h = h;
    job.mirror = mirror;
    BandLayout own_layout;
    if (band_count <= MAX_STEP_BANDS) {
        // Worked out once per size and split when the caller keeps it: each band costs a root.
        if (layout == nullptr) layout = &own_layout;
        if (layout->h != h || layout->band_count != band_count) make_band_layout(layout, h, band_count);
        job.layout = layout;
        if (layout->edges_in_bands) {
            for (int32_t edge = 1; edge < band_count; ++edge)
                job.edges[edge].state.store(EDGE_STALE, std::memory_order_relaxed);
            run_bands(pool, band_count, sum_band_refreshing_edges, &job);
            return;
        }
    }
    // Bands of a row or two: the ghosts at their edges first, on this thread; each band then
    // refreshes the ghosts inside its rows before it sums them.
    refresh_edge_ghosts(cur, h, mirror, band_count);
    run_bands(pool, band_count, sum_band_after_edges, &job);
}

void step_octant_with(StepPath path, OctantBuffer next, OctantBuffer cur, int32_t grid_size,
                      const uint8_t* rule_table, bool mirror, WorkerPool* pool, StepLayout* layout) {
    step_octant_in_bands(path, next, cur, grid_size, rule_table, mirror, step_band_count(grid_size, pool),
                         pool, layout);
}

void step_octant(OctantBuffer next, OctantBuffer cur, int32_t grid_size, const uint8_t* rule_table,
                 bool mirror, WorkerPool* pool, StepLayout* layout) {
    step_octant_with(chosen_step_path(), next, cur, grid_size, rule_table, mirror, pool, layout);
}

}  // namespace vexilant
