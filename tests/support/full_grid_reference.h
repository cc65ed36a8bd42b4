// A plain full-grid model of the automaton, independent of the octant layout, for checking it.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/octant_store.h"
#include "engine/packed_store.h"

using namespace vexilant;

// The N x N grid, row Y + h, column X + h, for offsets X, Y from the centre in -h .. h.
struct FullGrid {
    int32_t n = 0;
    std::vector<uint8_t> cells;
    int32_t h() const { return n / 2; }
    uint8_t at(int32_t X, int32_t Y) const { return cells[(Y + h()) * n + (X + h())]; }
    uint8_t& at(int32_t X, int32_t Y) { return cells[(Y + h()) * n + (X + h())]; }
};

inline int32_t abs32(int32_t v) { return v < 0 ? -v : v; }

// The full grid of stored cells cell(x, y): (X, Y) shows stored (min(|X|,|Y|), max(|X|,|Y|)).
template <class CellOf>
FullGrid grid_from_cells(int32_t n, CellOf&& cell) {
    FullGrid g{n, std::vector<uint8_t>(static_cast<size_t>(n) * n)};
    const int32_t h = n / 2;
    for (int32_t Y = -h; Y <= h; ++Y)
        for (int32_t X = -h; X <= h; ++X) {
            const int32_t a = abs32(X), b = abs32(Y);
            g.at(X, Y) = cell(a < b ? a : b, a < b ? b : a);
        }
    return g;
}

// The full grid of a byte octant, and of a packed store (engine/packed_store.h).
inline FullGrid grid_from_octant(const uint8_t* octant, int32_t n) {
    return grid_from_cells(n, [octant](int32_t x, int32_t y) { return octant[cell_index(x, y)]; });
}
inline FullGrid grid_from_octant(const uint64_t* packed, int32_t n) {
    return grid_from_cells(n, [packed](int32_t x, int32_t y) { return packed_cell(packed, x, y); });
}

// The value the step sees at any position of the grid or the ring just outside it.
inline uint8_t reference_value(const FullGrid& g, int32_t X, int32_t Y, bool mirror) {
    const int32_t h = g.h();
    if (abs32(X) <= h && abs32(Y) <= h) return g.at(X, Y);
    if (!mirror || h == 0) return 0;
    if (abs32(X) == h + 1) X = h - 1;
    if (abs32(Y) == h + 1) Y = h - 1;
    return g.at(X, Y);
}

// One generation of the rule on the whole grid, computed cell by cell from its nine values.
inline FullGrid reference_step(const FullGrid& g, const uint8_t* rule, bool mirror) {
    FullGrid out{g.n, std::vector<uint8_t>(g.cells.size())};
    const int32_t h = g.h();
    for (int32_t Y = -h; Y <= h; ++Y)
        for (int32_t X = -h; X <= h; ++X) {
            int sum = 0;
            for (int32_t dY = -1; dY <= 1; ++dY)
                for (int32_t dX = -1; dX <= 1; ++dX) sum += reference_value(g, X + dX, Y + dY, mirror);
            out.at(X, Y) = rule[sum];
        }
    return out;
}

// Random cells (0 or 1) in every stored position of a zeroed octant buffer.
inline void fill_random_octant(uint8_t* octant, int32_t n, std::mt19937& random) {
    const int32_t h = n / 2;
    for (int32_t y = 0; y <= h; ++y)
        for (int32_t x = 0; x <= y; ++x) octant[cell_index(x, y)] = static_cast<uint8_t>(random() & 1);
}

// The stored cells of an octant, in storage order (ghost bytes left out).
inline std::vector<uint8_t> octant_cells(const uint8_t* octant, int32_t n) {
    std::vector<uint8_t> cells;
    const int32_t h = n / 2;
    for (int32_t y = 0; y <= h; ++y)
        for (int32_t x = 0; x <= y; ++x) cells.push_back(octant[cell_index(x, y)]);
    return cells;
}
