// Building the rule table from its text, and the edits of keys and rule bar.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/app_state.h"
#include "core/rule_table.h"
#include "engine/octant_store.h"

using namespace vexilant;

namespace {

// Turns the table in app back into text so that tests can compare it with a string of digits. The
// walk is in index order, which makes the result sorted and free of repeats whatever order the
// rule was typed in. It covers 16 entries, not ten, so a stray live entry 10 would show up as ':'
// and fail the comparison.
std::string live_counts() {
    std::string s;
    for (int i = 0; i < 16; ++i) {
        EXPECT_LE(app.rule_table[i], 1);
        if (app.rule_table[i]) s += static_cast<char>('0' + i);
    }
    return s;
}

}  // namespace

TEST(RuleTable, BuildFromText) {
    struct Case {
        const char* text;
        bool opt_mirror;
        const char* counts;
        bool mirror;
    };
    // Order and repeats don't matter, 'm' or 'M' anywhere turns mirror mode on, opt_mirror does so
    // without the letter, and other characters are skipped. The byte 0xb5 is negative where char
    // is signed, so it also covers input below '0'.
    const Case cases[] = {
        {"12359", false, "12359", false}, {"4567m", false, "4567", true}, {"M4567", false, "4567", true},
        {"1357f", false, "1357", false},  {"9870", false, "0789", false}, {"", false, "", false},
        {"113", false, "13", false},      {"12", true, "12", true},       {"\xb5 -x9", false, "9", false},
    };
    for (const Case& c : cases) {
        reset_app_state();
        std::strcpy(app.rule_text, c.text);
        app.opt_mirror = c.opt_mirror;
        build_rule_table();
        EXPECT_EQ(live_counts(), c.counts) << c.text;
        EXPECT_EQ(app.mirror_mode, c.mirror) << c.text;
    }
    reset_app_state();
}

TEST(RuleTable, EditsAndMirrorClearing) {
    reset_app_state();
    app.grid_size = 127;
    app.cur_cells = alloc_octant(127);
    app.next_cells = alloc_octant(127);
    build_rule_table();

    // The table starts as 12359 here: toggling removes 5 and adds 0, giving 01239.
    toggle_rule_entry(5);
    toggle_rule_entry(0);
    EXPECT_EQ(live_counts(), "01239");
    set_rule_entry(4, 1);
    // Repeating the call shows that setting, unlike toggling, leaves a live entry live.
    set_rule_entry(4, 1);
    set_rule_entry(1, 0);
    EXPECT_EQ(live_counts(), "02349");

    // Turning mirror mode on clears nothing; turning it off zeroes the outer ghost regions only.
    const int32_t outer = cell_index(64, 63);
    // The outer ghosts start right after the corner cell and span h + 5 = 68 bytes, so offsets 0
    // and 67 mark both ends.
    app.cur_cells[outer] = app.next_cells[outer + 67] = 1;
    app.cur_cells[outer - 1] = 1;  // the corner cell (63, 63)
    set_mirror_mode(true);
    EXPECT_TRUE(app.mirror_mode);
    EXPECT_EQ(app.cur_cells[outer], 1);
    set_mirror_mode(false);
    EXPECT_FALSE(app.mirror_mode);
    EXPECT_EQ(app.cur_cells[outer], 0);
    EXPECT_EQ(app.next_cells[outer + 67], 0);
    EXPECT_EQ(app.cur_cells[outer - 1], 1);
    reset_app_state();
}
