// The viewer's rule table and mirror mode, kept in the grid of app.
// SPDX-License-Identifier: MIT
#include "core/rule_table.h"

#include "core/app_state.h"
#include "engine/octant_store.h"
#include "engine/rule_text.h"

void build_rule_table() {
    app.mirror_mode = app.opt_mirror;
    read_rule_text(app.rule_text, app.rule_table, &app.mirror_mode);
}

void toggle_rule_entry(int index) { app.rule_table[index] = app.rule_table[index] ? 0 : 1; }

void set_rule_entry(int index, uint8_t value) { app.rule_table[index] = value; }

void set_mirror_mode(bool on) { app.set_mirror(on); }
