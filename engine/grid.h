// A grid value: one automaton with its size, rule, boundary, both packed cell buffers and its
// generation count. It owns what it holds and shares nothing, so any number live side by side, on
// one thread each or all stepping on one WorkerPool.
// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "api.h"
#include "cell_types.h"
#include "grid_limits.h"
#include "refusal.h"

namespace vexilant {

class WorkerPool;
struct GridAccess;

/// Only one eighth of the N x N grid is stored, at the positions (x, y) with 0 <= x <= y <= N / 2
/// counted from the centre cell: every cell has the eight symmetries of the square about the
/// centre, whatever is done to it. The cells are kept as bits (engine/packed_store.h).
class Grid {
  public:
    Grid() = default;  ///< empty: no buffers
    VEXILANT_API ~Grid();
    VEXILANT_API Grid(const Grid& other);                 ///< an independent copy of the cells
    VEXILANT_API Grid& operator=(const Grid& other);      ///< this grid an independent copy of other
    VEXILANT_API Grid(Grid&& other) noexcept;             ///< takes other's buffers; other is left empty
    VEXILANT_API Grid& operator=(Grid&& other) noexcept;  ///< takes other's buffers, freeing its own

    /// Makes both buffers for an N x N grid, every cell dead, generation 0; rule and boundary stay.
    /// False, with *error the reason, when the size is refused (not a positive odd number up to
    /// MAX_GRID_SIZE) or memory is short; the grid is then empty.
    VEXILANT_API bool allocate(int32_t size, std::string* error = nullptr);
    VEXILANT_API void release();  ///< frees both buffers: an empty grid
    /// No buffers: made by Grid(), released, or refused by allocate().
    bool empty() const { return cur_words == nullptr; }
    int32_t size() const { return grid_size; }  ///< N, odd; 0 for an empty grid

    /// The rule, read as read_rule (user_values.h) reads it with no mirror setting of its
    /// own: its digits ("12359", an "m" turns mirror mode on) or Golly's B/S notation
    /// ("B1235/S01248"). A refusal says why, and nothing is changed.
    VEXILANT_API Refusal set_rule(const std::string& text);
    /// The rule as a set of block sums, bit b set when block sum b (0 .. 9) gives a live cell, as
    /// RuleChoice::entries holds it; mirror mode stays as it is.
    VEXILANT_API void set_rule_entries(uint16_t entries);
    /// The rule table: entry s, for s = 0 .. 9, is the next state (0 or 1) of a cell whose 3 x 3
    /// block holds s live cells; entries 10 .. 15 are 0. 16 entries, valid while the grid lives.
    const uint8_t* rule() const { return rule_table; }
    VEXILANT_API std::string rule_digits() const;  ///< "12359"
    VEXILANT_API std::string rule_bs() const;      ///< "B1235/S01248"

    /// Mirror mode: outside the grid counts as the mirrored inner ring; off, the surroundings are
    /// dead from the next generation on.
    bool mirror() const { return mirror_mode; }
    VEXILANT_API void set_mirror(bool on);  ///< mirror mode on or off

    /// Generations stepped since the grid was made, or since the count was set (a pattern file may
    /// say which generation its cells are).
    uint64_t generation() const { return generation_count; }
    /// Sets the count; the cells stay as they are.
    void set_generation(uint64_t generation) { generation_count = generation; }

    /// One generation; a large grid is split into bands on pool (null: this thread alone).
    VEXILANT_API void step(WorkerPool* pool = nullptr);
    /// `count` generations, each as step(WorkerPool*) steps one; stops early, between generations,
    /// once *stop is set, and returns how many it stepped.
    VEXILANT_API uint64_t step(uint64_t count, WorkerPool* pool = nullptr,
                               const std::atomic<bool>* stop = nullptr);

    /// Exchanges the current generation with the one the last step was made from, by pointer; no
    /// byte moves.
    VEXILANT_API void exchange_buffers();

    /// The cell at the stored position (x, y), 0 <= x <= y <= N / 2; 0 dead, 1 live.
    VEXILANT_API uint8_t cell(int32_t x, int32_t y) const;
    /// The cell at column, row of the whole N x N grid (row 0 at the top), 0 <= column, row < N;
    /// 0 dead, 1 live.
    VEXILANT_API uint8_t cell_at(int32_t column, int32_t row) const;
    /// Makes the stored cell (x, y), 0 <= x <= y <= N / 2, live or dead: with it, every one of its
    /// up to eight images in the whole grid.
    VEXILANT_API void set_cell(int32_t x, int32_t y, bool live);
    /// Every cell dead; size, rule, boundary and generation stay.
    VEXILANT_API void clear();

    /// Live cells of the whole N x N grid: each stored cell counted as often as it shows (the centre
    /// once, the axes and diagonals four times, the rest eight).
    VEXILANT_API int64_t population() const;

    /// The viewer's four cell edits on the current generation.
    VEXILANT_API void invert();                  ///< every cell flips
    VEXILANT_API void invert_centre();           ///< the centre cell flips
    VEXILANT_API void randomize(uint64_t seed);  ///< the same seed, the same cells on every machine
    VEXILANT_API void dual();                    ///< each quadrant reflected about its anti-diagonal

    /// The whole N x N picture: image_bytes(N, N) bytes of bottom-up rows of image_stride(N)
    /// bytes, a pixel 0 or 1 (cell_picture.h).
    VEXILANT_API void expand(uint8_t* image, WorkerPool* pool = nullptr) const;
    /// The same cells as N x N bytes, top row first, with no row padding (out holds N * N bytes).
    VEXILANT_API void cells_top_down(uint8_t* out, WorkerPool* pool = nullptr) const;

    /// Same size and the same cells (rule, boundary and generation are not compared).
    VEXILANT_API bool same_cells(const Grid& other) const;

  private:
    friend struct GridAccess;  // engine/grid_access.h: the engine's own code on the buffers

    // The state, kept consistent by the member functions: both buffers or neither, each the packed
    // store of an N x N grid, and the rule table as rule() describes it.
    int32_t grid_size = 0;           // N, odd; 0 for an empty grid
    uint64_t* cur_words = nullptr;   // owned: the current generation
    uint64_t* next_words = nullptr;  // owned: where the next generation is written
    RuleTable rule_table = {};       // entries 0 .. 9, each 0 or 1
    bool mirror_mode = false;        // outside the grid counts as the mirrored inner ring
    uint64_t generation_count = 0;   // generations stepped since the grid was made
};

}  // namespace vexilant
