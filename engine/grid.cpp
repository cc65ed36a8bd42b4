// The grid value: its buffers' lifetime and the operations on them.
// SPDX-License-Identifier: MIT
#include "grid.h"

#include <cstring>
#include <random>
#include <utility>

#include "cell_picture.h"
#include "octant_store.h"
#include "packed_rows.h"
#include "packed_step.h"
#include "packed_store.h"
#include "rule_notation.h"
#include "user_values.h"

namespace vexilant {

namespace {

// A buffer holding a copy of source's rows, null when memory is short or source is null.
PackedBuffer copy_packed(const PackedWord* source, int32_t grid_size) {
    if (source == nullptr) return nullptr;
    PackedBuffer copy = alloc_packed(grid_size);
    if (copy != nullptr) std::memcpy(copy, source, packed_span_bytes(grid_size));
    return copy;
}

}  // namespace

Grid::~Grid() { release(); }

Grid::Grid(const Grid& other)
    : grid_size(other.grid_size),
      cur_words(copy_packed(other.cur_words, other.grid_size)),
      next_words(copy_packed(other.next_words, other.grid_size)),
      mirror_mode(other.mirror_mode),
      generation_count(other.generation_count) {
    std::memcpy(rule_table, other.rule_table, sizeof rule_table);
    // A copy is whole or empty: a grid with one buffer would break every operation.
    if ((cur_words == nullptr) != (next_words == nullptr) ||
        (cur_words == nullptr && other.cur_words != nullptr))
        release();
}

Grid& Grid::operator=(const Grid& other) {
    // Copies first, then moves the copy in, which frees the old buffers. If memory is short the
    // temporary is empty, and so is this grid afterwards.
    if (this != &other) *this = Grid(other);
    return *this;
}

Grid::Grid(Grid&& other) noexcept
    : grid_size(std::exchange(other.grid_size, 0)),
      cur_words(std::exchange(other.cur_words, nullptr)),
      next_words(std::exchange(other.next_words, nullptr)),
      mirror_mode(other.mirror_mode),
      generation_count(other.generation_count) {
    std::memcpy(rule_table, other.rule_table, sizeof rule_table);
}

Grid& Grid::operator=(Grid&& other) noexcept {
    if (this != &other) {
        release();
        grid_size = std::exchange(other.grid_size, 0);
        cur_words = std::exchange(other.cur_words, nullptr);
        next_words = std::exchange(other.next_words, nullptr);
        std::memcpy(rule_table, other.rule_table, sizeof rule_table);
        mirror_mode = other.mirror_mode;
        generation_count = other.generation_count;
    }
    return *this;
}

bool Grid::allocate(int32_t size, std::string* error) {
    release();
    if (!usable_grid_size(size)) {
        if (error != nullptr)
            *error = "The grid size " + std::to_string(size) + " is not an odd number from 1 to " +
                     std::to_string(MAX_GRID_SIZE) + ".";
        return false;
    }
    cur_words = alloc_packed(size);
    next_words = alloc_packed(size);
    if (cur_words == nullptr || next_words == nullptr) {
        release();
        if (error != nullptr)
            *error = "There is not enough memory for a grid of size " + std::to_string(size) + ".";
        return false;
    }
    grid_size = size;
    generation_count = 0;
    return true;
}

void Grid::release() {
    free_packed(cur_words);
    free_packed(next_words);
    cur_words = nullptr;
    next_words = nullptr;
    grid_size = 0;
}

Refusal Grid::set_rule(const std::string& text) {
    RuleChoice rule;
    if (Refusal refused = read_rule(text, MirrorChoice::Unset, &rule)) return refused;
    set_rule_entries(rule.entries);
    if (rule.mirror) set_mirror(true);
    return {};
}

void Grid::set_rule_entries(uint16_t entries) { rule_table_from_entries(entries, rule_table); }

std::string Grid::rule_digits() const { return vexilant::rule_digits(rule_table); }

std::string Grid::rule_bs() const { return rule_to_bs(rule_table); }

// Every step writes the ring beyond the edge from the mirror setting of its own generation.
void Grid::set_mirror(bool on) { mirror_mode = on; }

void Grid::step(WorkerPool* pool) {
    if (empty()) return;
    step_packed(next_words, cur_words, grid_size, rule_table, mirror_mode, pool);
    exchange_buffers();
    ++generation_count;
}

uint64_t Grid::step(uint64_t count, WorkerPool* pool, const std::atomic<bool>* stop) {
    uint64_t done = 0;
    while (done < count && !empty()) {
        // Tested before each generation, so a flag already set gives 0. Relaxed order is enough
        // because the flag only ends the loop.
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) break;
        step(pool);
        ++done;
    }
    return done;
}

void Grid::exchange_buffers() { std::swap(cur_words, next_words); }

uint8_t Grid::cell(int32_t x, int32_t y) const { return packed_cell(cur_words, x, y); }

void Grid::set_cell(int32_t x, int32_t y, bool live) { set_packed_cell(cur_words, x, y, live); }

void Grid::clear() {
    if (empty()) return;
    std::memset(cur_words, 0, packed_span_bytes(grid_size));
    std::memset(next_words, 0, packed_span_bytes(grid_size));
}

// Folds the position into the stored octant: distances from the centre drop the signs, and
// ordering them gives x <= y. For N = 5, column 4, row 1: h = 2, dx = 2, dy = 1, so the cell read
// is (1, 2).
uint8_t Grid::cell_at(int32_t column, int32_t row) const {
    const int32_t h = grid_size / 2;
    const int32_t dx = column > h ? column - h : h - column;
    const int32_t dy = row > h ? row - h : h - row;
    return dx <= dy ? cell(dx, dy) : cell(dy, dx);
}

int64_t Grid::population() const {
    if (empty()) return 0;
    const int32_t h = grid_size / 2;
    int64_t total = cur_words[0] & 1;
    for (int32_t y = 1; y <= h; ++y) {
        const PackedWord* row = cur_words + packed_row_offset(y);
        const int32_t last = y / 64;
        int64_t live = 0;
        for (int32_t i = 0; i < last; ++i) live += __builtin_popcountll(row[i]);
        live += __builtin_popcountll(row[last] & packed_cell_mask(y, last));
        // Cells strictly between the axis and the diagonal show eight times, those on them four.
        const int64_t on_lines =
            static_cast<int64_t>(row[0] & 1) + static_cast<int64_t>((row[last] >> (y % 64)) & 1);
        total += 8 * live - 4 * on_lines;
    }
    return total;
}

void Grid::invert() {
    if (empty()) return;
    // Ghost bits flip too; the step rewrites them before it reads them.
    const int32_t h = grid_size / 2;
    for (int32_t y = 0; y <= h; ++y) {
        PackedWord* row = cur_words + packed_row_offset(y);
        for (int32_t i = 0; i <= y / 64; ++i) row[i] = ~row[i];
    }
}

void Grid::invert_centre() {
    if (!empty()) cur_words[0] ^= 1;
}

void Grid::randomize(uint64_t seed) {
    if (empty()) return;
    // The cells in storage order from a generator whose sequence the C++ standard fixes
    // (std::mt19937), so a seed gives the same fill on every machine. Seeds below 2^32 seed it
    // directly; a larger seed goes in through both of its 32-bit halves.
    std::mt19937 random(static_cast<uint32_t>(seed));
    if (seed > UINT32_MAX) {
        std::seed_seq halves = {static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32)};
        random.seed(halves);
    }
    fill_packed_cells(cur_words, grid_size, [&random](int32_t, int32_t) { return random() >> 31; });
}

void Grid::dual() {
    if (empty()) return;
    const int32_t h = grid_size / 2;
    // next(x, y) = cur(h - y, h - x): each quadrant reflected about its anti-diagonal; (h - y, h - x)
    // is again a stored position.
    const PackedWord* cur = cur_words;
    fill_packed_cells(next_words, grid_size,
                      [cur, h](int32_t x, int32_t y) { return packed_cell(cur, h - y, h - x); });
    exchange_buffers();
}

void Grid::expand(uint8_t* image, WorkerPool* pool) const {
    if (!empty()) expand_packed(image, image_stride(grid_size), cur_words, grid_size, pool);
}

void Grid::cells_top_down(uint8_t* out, WorkerPool* pool) const {
    // The rows read the same from either end: the bottom-up picture at a stride of N.
    if (!empty()) expand_packed(out, grid_size, cur_words, grid_size, pool);
}

bool Grid::same_cells(const Grid& other) const {
    if (grid_size != other.grid_size || empty() != other.empty()) return false;
    return empty() || same_packed_cells(cur_words, other.cur_words, grid_size);
}

}  // namespace vexilant
