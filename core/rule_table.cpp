// The rule table: built from the rule text at start-up, edited by the digit keys, M and the rule bar.
// SPDX-License-Identifier: MIT
#include "core/rule_table.h"

#include <cstring>

#include "core/app_state.h"
#include "core/octant_store.h"
#include "display/rule_bar_draw.h"

void build_rule_table() {
    app.mirror_mode = app.opt_mirror;
    std::memset(app.rule_table, 0, sizeof app.rule_table);
    // A digit sets its entry; "m" or "M" turns mirror mode on; every other byte is passed over.
    for (const char* c = app.rule_text; *c != '\0'; ++c) {
        if (*c >= '0' && *c <= '9') {
            app.rule_table[*c - '0'] = 1;
        } else if (*c == 'm' || *c == 'M') {
            app.mirror_mode = true;
        }
    }
}

void toggle_rule_entry(int index) {
    app.rule_table[index] = app.rule_table[index] ? 0 : 1;
    draw_rule_bar();
}

void set_rule_entry(int index, uint8_t value) {
    app.rule_table[index] = value;
    draw_rule_bar();
}

void set_mirror_mode(bool on) {
    app.mirror_mode = on;
    if (!on) {
        // Dead surroundings again from the next generation on: the step reads 0 beyond the edge.
        clear_outer_ghosts(app.cur_cells, app.grid_size);
        clear_outer_ghosts(app.next_cells, app.grid_size);
    }
    draw_rule_bar();
}
