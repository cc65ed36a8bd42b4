// One generation on the octant: ghost bytes refreshed once per generation, then sliding 3x3 sums.
#include "core/generation_step.h"

#include "core/octant_store.h"

namespace {

inline void copy_byte(OctantBuffer b, int32_t to_x, int32_t to_y, int32_t from_x, int32_t from_y) {
    b[cell_index(to_x, to_y)] = b[cell_index(from_x, from_y)];
}

}  // namespace

void refresh_ghosts(OctantBuffer cur, int32_t grid_size, bool mirror) {
    const int32_t h = grid_size / 2;

    // Row -1 and the left ghost of row 0 are images of cells across the axis and the diagonal.
    copy_byte(cur, -1, -1, 1, 1);
    copy_byte(cur, 0, -1, 0, 1);
    copy_byte(cur, 1, -1, 1, 1);
    copy_byte(cur, -1, 0, 0, 1);

    // Right ghosts mirror across the diagonal, left ghosts across the axis. Sources beyond the edge
    // lie in the trailing row, which holds 0 without mirror mode and is rewritten below with it.
    for (int32_t y = 0; y <= h; ++y) {
        copy_byte(cur, y + 1, y, y, y + 1);
        if (y <= h - 1) copy_byte(cur, y + 2, y, y, y + 2);
        copy_byte(cur, -1, y + 1, 1, y + 1);
    }

    // With mirror mode the ring beyond the edge repeats the ring one cell inside it. A grid of one
    // cell has no inner ring; its surroundings stay dead.
    if (!mirror || h == 0) return;
    copy_byte(cur, h + 1, h, h - 1, h);
    copy_byte(cur, -1, h + 1, -1, h - 1);
    for (int32_t x = 0; x <= h; ++x) copy_byte(cur, x, h + 1, x, h - 1);
    copy_byte(cur, h + 1, h + 1, h - 1, h + 1);
    copy_byte(cur, h + 1, h - 1, h + 1, h + 1);
}

void step_octant(OctantBuffer next, OctantBuffer cur, int32_t grid_size, const uint8_t* rule_table,
                 bool mirror) {
    refresh_ghosts(cur, grid_size, mirror);
    const int32_t h = grid_size / 2;
    for (int32_t y = 0; y <= h; ++y) {
        // Rows y - 1, y, y + 1 seen from column 0; x = -1 is each row's left ghost.
        const uint8_t* above = cur + cell_index(0, y - 1);
        const uint8_t* row = cur + cell_index(0, y);
        const uint8_t* below = cur + cell_index(0, y + 1);
        uint8_t* out = next + cell_index(0, y);
        uint32_t left = above[-1] + row[-1] + below[-1];
        uint32_t middle = above[0] + row[0] + below[0];
        for (int32_t x = 0; x <= y; ++x) {
            const uint32_t right = above[x + 1] + row[x + 1] + below[x + 1];
            out[x] = rule_table[left + middle + right];
            left = middle;
            middle = right;
        }
    }
}

void step_generation(OctantBuffer next, OctantBuffer cur, int32_t grid_size, const uint8_t* rule_table) {
    step_octant(next, cur, grid_size, rule_table, app.mirror_mode);
}
