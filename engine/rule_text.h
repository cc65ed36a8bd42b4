// The rule as the command line writes it: the digits of the block sums that give a live cell.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace vexilant {

// Clears the 16 entries of table, then sets entry d for every digit d of text; an "m" or "M" sets
// *mirror (which is otherwise left as it is); every other byte is passed over.
void read_rule_text(const char* text, uint8_t* table, bool* mirror);

}  // namespace vexilant
