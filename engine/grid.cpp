// The grid value: its buffers' lifetime and the operations on them.
// SPDX-License-Identifier: MIT
#include "grid.h"

#include <cstring>
#include <new>
#include <utility>

#include "cell_edits.h"
#include "generation_step.h"
#include "image_expansion.h"
#include "octant_store.h"
#include "rule_notation.h"
#include "user_values.h"

namespace vexilant {

namespace {

// A buffer holding a copy of source's bytes, null when memory is short or source is null.
OctantBuffer copy_octant(const uint8_t* source, int32_t grid_size) {
    if (source == nullptr) return nullptr;
    OctantBuffer copy = alloc_octant(grid_size);
    if (copy != nullptr) std::memcpy(copy, source, static_cast<size_t>(octant_buffer_size(grid_size)));
    return copy;
}

}  // namespace

Grid::~Grid() {
    release();
    delete layout;
}

Grid::Grid(const Grid& other)
    : grid_size(other.grid_size),
      cur_cells(copy_octant(other.cur_cells, other.grid_size)),
      next_cells(copy_octant(other.next_cells, other.grid_size)),
      mirror_mode(other.mirror_mode),
      generation_count(other.generation_count) {
    std::memcpy(rule_table, other.rule_table, sizeof rule_table);
    // A copy is whole or empty: a grid with one buffer would break every operation.
    if ((cur_cells == nullptr) != (next_cells == nullptr) ||
        (cur_cells == nullptr && other.cur_cells != nullptr))
        release();
}

Grid& Grid::operator=(const Grid& other) {
    if (this != &other) *this = Grid(other);
    return *this;
}

// A move takes the split along with the buffers: it is the step's cache, good for any grid.
Grid::Grid(Grid&& other) noexcept
    : grid_size(std::exchange(other.grid_size, 0)),
      cur_cells(std::exchange(other.cur_cells, nullptr)),
      next_cells(std::exchange(other.next_cells, nullptr)),
      mirror_mode(other.mirror_mode),
      generation_count(other.generation_count),
      layout(std::exchange(other.layout, nullptr)) {
    std::memcpy(rule_table, other.rule_table, sizeof rule_table);
}

Grid& Grid::operator=(Grid&& other) noexcept {
    if (this != &other) {
        release();
        grid_size = std::exchange(other.grid_size, 0);
        cur_cells = std::exchange(other.cur_cells, nullptr);
        next_cells = std::exchange(other.next_cells, nullptr);
        std::memcpy(rule_table, other.rule_table, sizeof rule_table);
        mirror_mode = other.mirror_mode;
        generation_count = other.generation_count;
        std::swap(layout, other.layout);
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
    cur_cells = alloc_octant(size);
    next_cells = alloc_octant(size);
    if (cur_cells == nullptr || next_cells == nullptr) {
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
    free_octant(cur_cells);
    free_octant(next_cells);
    cur_cells = nullptr;
    next_cells = nullptr;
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

void Grid::set_mirror(bool on) {
    mirror_mode = on;
    if (!on && !empty()) {
        // Dead surroundings again from the next generation on: the step reads 0 beyond the edge.
        clear_outer_ghosts(cur_cells, grid_size);
        clear_outer_ghosts(next_cells, grid_size);
    }
}

void Grid::step(WorkerPool* pool) {
    if (empty()) return;
    // Kept for the steps on a pool, the only ones that are split; a grid that cannot have it
    // (memory short) works the split out every generation.
    if (pool != nullptr && layout == nullptr) layout = new (std::nothrow) StepLayout;
    step_octant(next_cells, cur_cells, grid_size, rule_table, mirror_mode, pool, layout);
    exchange_buffers();
    ++generation_count;
}

uint64_t Grid::step(uint64_t count, WorkerPool* pool, const std::atomic<bool>* stop) {
    uint64_t done = 0;
    while (done < count && !empty()) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) break;
        step(pool);
        ++done;
    }
    return done;
}

void Grid::exchange_buffers() { std::swap(cur_cells, next_cells); }

uint8_t Grid::cell(int32_t x, int32_t y) const { return cur_cells[cell_index(x, y)]; }

void Grid::set_cell(int32_t x, int32_t y, bool live) { cur_cells[cell_index(x, y)] = live ? 1 : 0; }

void Grid::clear() {
    if (empty()) return;
    // Ghosts included: 0 is what they hold with dead surroundings, and the step rewrites the rest.
    std::memset(cur_cells, 0, static_cast<size_t>(octant_buffer_size(grid_size)));
    std::memset(next_cells, 0, static_cast<size_t>(octant_buffer_size(grid_size)));
}

uint8_t Grid::cell_at(int32_t column, int32_t row) const {
    const int32_t h = grid_size / 2;
    const int32_t dx = column > h ? column - h : h - column;
    const int32_t dy = row > h ? row - h : h - row;
    return dx <= dy ? cell(dx, dy) : cell(dy, dx);
}

namespace {

// The sum of count bytes that are each 0 or 1, eight at a time: each byte lane of the word sums
// at most 255 bytes before it is spread out, so no lane overflows.
int64_t sum_cell_bytes(const uint8_t* bytes, int32_t count) {
    int64_t total = 0;
    int32_t i = 0;
    while (count - i >= 8) {
        uint64_t lanes = 0;
        for (int32_t k = 0; k < 255 && count - i >= 8; ++k, i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, sizeof word);
            lanes += word;
        }
        // Pairs, then quads, then the eight lanes: each partial sum fits its widened lane.
        lanes = (lanes & 0x00FF00FF00FF00FFull) + ((lanes >> 8) & 0x00FF00FF00FF00FFull);
        lanes = (lanes & 0x0000FFFF0000FFFFull) + ((lanes >> 16) & 0x0000FFFF0000FFFFull);
        total += static_cast<int64_t>((lanes & 0xFFFFFFFFull) + (lanes >> 32));
    }
    for (; i < count; ++i) total += bytes[i];
    return total;
}

}  // namespace

int64_t Grid::population() const {
    if (empty()) return 0;
    const int32_t h = grid_size / 2;
    int64_t total = cur_cells[cell_index(0, 0)];
    for (int32_t y = 1; y <= h; ++y) {
        const uint8_t* row = cur_cells + cell_index(0, y);
        // Cells strictly between the axis and the diagonal show eight times, those on them four.
        total += 4 * (row[0] + row[y]) + 8 * sum_cell_bytes(row + 1, y - 1);
    }
    return total;
}

void Grid::invert() {
    if (!empty()) invert_cells(cur_cells, grid_size);
}

void Grid::invert_centre() {
    if (!empty()) invert_center_cell(cur_cells);
}

void Grid::randomize(uint64_t seed) {
    if (!empty()) fill_cells_from_seed(cur_cells, grid_size, seed);
}

void Grid::dual() {
    if (empty()) return;
    dual_cells(next_cells, cur_cells, grid_size);
    exchange_buffers();
}

void Grid::expand(uint8_t* image, WorkerPool* pool) const {
    if (!empty()) expand_octant(image, cur_cells, grid_size, pool);
}

void Grid::cells_top_down(uint8_t* out, WorkerPool* pool) const {
    if (!empty()) expand_octant_top_down(out, cur_cells, grid_size, pool);
}

bool Grid::same_cells(const Grid& other) const {
    if (grid_size != other.grid_size || empty() != other.empty()) return false;
    if (empty()) return true;
    const int32_t h = grid_size / 2;
    for (int32_t y = 0; y <= h; ++y)
        if (std::memcmp(cur_cells + cell_index(0, y), other.cur_cells + cell_index(0, y),
                        static_cast<size_t>(y + 1)) != 0)
            return false;
    return true;
}

}  // namespace vexilant
