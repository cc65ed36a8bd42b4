// The viewer's generation step, buffer exchange and random fill.
// SPDX-License-Identifier: MIT
#include "core/viewer_step.h"

#include <cstdlib>
#include <ctime>

#include "engine/generation_step.h"
#include "engine/octant_store.h"

void step_generation(OctantBuffer next, OctantBuffer cur, int32_t grid_size, const uint8_t* rule_table) {
    step_octant(next, cur, grid_size, rule_table, app.mirror_mode, viewer_workers(), &app.step_layout);
}

void exchange_cell_buffers() { app.exchange_buffers(); }

void randomize_cells(OctantBuffer cells, int32_t grid_size) {
    if (app.seed_pending) {
        // Seeded once per run, at the first fill; later fills continue the same sequence.
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        app.seed_pending = false;
    }
    const int32_t h = grid_size / 2;
    for (int32_t y = 0; y <= h; ++y) {
        uint8_t* row = cells + cell_index(0, y);
        for (int32_t x = 0; x <= y; ++x) row[x] = static_cast<uint8_t>(std::rand() & 1);
    }
}
