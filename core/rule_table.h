// The viewer's rule table: built from the rule text at start-up, edited by the digit keys, M and
// the rule bar. The edits change the table only; the callers redraw the rule bar.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Start-up: mirror_mode = opt_mirror; rule_table = the digits of rule_text; "m"/"M" turns mirror on.
void build_rule_table();

void toggle_rule_entry(int index);              // index 0..9
void set_rule_entry(int index, uint8_t value);  // index 0..9, value 0 or 1
void set_mirror_mode(bool on);                  // going off zeroes the outer ghosts of both buffers
