// A plain stepper over the whole N x N byte grid, the yardstick the octant step is measured against.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// The grid with a one-cell dead border, (N + 2) x (N + 2) bytes, so that no cell needs a bounds test.
struct FullGridStepper {
    int32_t n = 0;
    int32_t pitch = 0;
    std::vector<uint8_t> cur, next;

    explicit FullGridStepper(int32_t size) : n(size), pitch(size + 2) {
        cur.assign(static_cast<size_t>(pitch) * pitch, 0);
        next = cur;
    }
    uint8_t& cell(int32_t row, int32_t column) { return cur[(row + 1) * pitch + column + 1]; }

    // One generation the plain way: each cell reads its nine bytes and looks its sum up.
    void step(const uint8_t* rule) {
        for (int32_t r = 1; r <= n; ++r) {
            const uint8_t* up = &cur[(r - 1) * pitch];
            const uint8_t* mid = &cur[r * pitch];
            const uint8_t* down = &cur[(r + 1) * pitch];
            uint8_t* out = &next[r * pitch];
            for (int32_t c = 1; c <= n; ++c) {
                out[c] = rule[up[c - 1] + up[c] + up[c + 1] + mid[c - 1] + mid[c] + mid[c + 1] + down[c - 1] +
                              down[c] + down[c + 1]];
            }
        }
        cur.swap(next);
    }

    // One generation with sliding column sums: three reads per cell instead of nine, the first step
    // any full-grid stepper would take.
    void step_sliding(const uint8_t* rule) {
        for (int32_t r = 1; r <= n; ++r) {
            const uint8_t* up = &cur[(r - 1) * pitch];
            const uint8_t* mid = &cur[r * pitch];
            const uint8_t* down = &cur[(r + 1) * pitch];
            uint8_t* out = &next[r * pitch];
            uint32_t left = up[0] + mid[0] + down[0];
            uint32_t centre = up[1] + mid[1] + down[1];
            for (int32_t c = 1; c <= n; ++c) {
                const uint32_t right = up[c + 1] + mid[c + 1] + down[c + 1];
                out[c] = rule[left + centre + right];
                left = centre;
                centre = right;
            }
        }
        cur.swap(next);
    }
};
