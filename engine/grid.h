// A grid value: one automaton with its size, rule, boundary, both octant buffers and its
// generation count. It owns what it holds and shares nothing, so any number live side by side, on
// one thread each or all stepping on one WorkerPool.
// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "cell_types.h"
#include "generation_step.h"

namespace vexilant {

class WorkerPool;

struct Grid {
    // The state, open to programs that work on the octant buffers themselves (the viewer's record
    // holds a Grid and its operations use these names); the member functions keep the invariants
    // of engine/octant_store.h.
    int32_t grid_size = 0;              // N, odd; 0 for an empty grid
    OctantBuffer cur_cells = nullptr;   // owned: the current generation
    OctantBuffer next_cells = nullptr;  // owned: where the next generation is written
    RuleTable rule_table = {};          // entries 0 .. 9, each 0 or 1
    bool mirror_mode = false;           // outside the grid counts as the mirrored inner ring
    uint64_t generation = 0;            // generations stepped since the grid was made
    StepLayout step_layout;             // the threaded step's split, kept between generations

    Grid() = default;  // empty: no buffers
    ~Grid();
    Grid(const Grid& other);  // an independent copy of the cells
    Grid& operator=(const Grid& other);
    Grid(Grid&& other) noexcept;
    Grid& operator=(Grid&& other) noexcept;

    // Makes both buffers for an N x N grid, every cell dead, generation 0; rule and boundary stay.
    // False, with *error the reason, when the size is refused (refuse_grid_size) or memory is short;
    // the grid is then empty.
    bool allocate(int32_t size, std::string* error = nullptr);
    void release();  // frees both buffers: an empty grid
    bool empty() const { return cur_cells == nullptr; }

    // The rule from its digits ("12359", an "m" turns mirror mode on) or from Golly's B/S notation
    // ("B1235/S01248"); false, with *error the reason, and nothing changed, when it is neither.
    bool set_rule(const std::string& text, std::string* error = nullptr);
    std::string rule_digits() const;  // "12359"
    std::string rule_bs() const;      // "B1235/S01248"

    // Mirror mode; going off clears the outer ghosts of both buffers, so the surroundings are
    // dead from the next generation on.
    void set_mirror(bool on);

    // One generation, or `count` of them; large grids split each into bands on pool (null: this
    // thread alone). The counted form stops early, between generations, once *stop is set, and
    // returns how many it stepped.
    void step(WorkerPool* pool = nullptr);
    uint64_t step(uint64_t count, WorkerPool* pool = nullptr, const std::atomic<bool>* stop = nullptr);

    // Exchanges the two buffers by pointer; no byte moves.
    void exchange_buffers();

    // The cell at the stored position (x, y), 0 <= x <= y <= N / 2, and at column, row of the
    // whole N x N grid (row 0 at the top), 0 <= column, row < N.
    uint8_t cell(int32_t x, int32_t y) const;
    uint8_t cell_at(int32_t column, int32_t row) const;
    // Sets the cell at the stored position (x, y), 0 <= x <= y <= N / 2, to value (0 or 1): the
    // grid shows it at all its mirror images.
    void set_cell(int32_t x, int32_t y, uint8_t value);

    // Live cells of the whole N x N grid: each stored cell counted as often as it shows (the centre
    // once, the axes and diagonals four times, the rest eight).
    int64_t population() const;

    // The viewer's four cell edits on the current generation.
    void invert();                  // every cell flips
    void invert_centre();           // the centre cell flips
    void randomize(uint64_t seed);  // fill_cells_from_seed: the same seed, the same cells
    void dual();                    // each quadrant reflected about its anti-diagonal

    // The whole N x N picture: image_bytes(N, N) bytes of bottom-up rows of image_stride(N)
    // bytes, a pixel 0 or 1 (engine/cell_picture.h, engine/image_expansion.h).
    void expand(uint8_t* image, WorkerPool* pool = nullptr) const;
    // The same cells as N x N bytes, top row first, with no row padding (out holds N * N bytes).
    void cells_top_down(uint8_t* out, WorkerPool* pool = nullptr) const;

    // Same size and the same cells (rule, boundary and generation are not compared).
    bool same_cells(const Grid& other) const;
};

}  // namespace vexilant
