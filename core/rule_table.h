// The rule table of the totalistic 3x3 rule, its start-up build, and the edits of keys and rule bar.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Start-up: mirror_mode = opt_mirror; rule_table = the digits of rule_text; "m"/"M" turns mirror on.
void build_rule_table();

// Rule edits; each ends with draw_rule_bar(), which draws only while the rule bar is shown.
void toggle_rule_entry(int index);              // index 0..9
void set_rule_entry(int index, uint8_t value);  // index 0..9, value 0 or 1
void set_mirror_mode(bool on);                  // going off zeroes the outer ghosts of both buffers
