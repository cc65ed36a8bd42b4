// The rule text's digits into a rule table.
// SPDX-License-Identifier: MIT
#include "rule_text.h"

#include <cstring>

namespace vexilant {

void read_rule_text(const char* text, uint8_t* table, bool* mirror) {
    std::memset(table, 0, 16);
    // A digit sets its entry; "m" or "M" turns mirror mode on; every other byte is passed over.
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c >= '0' && *c <= '9') {
            table[*c - '0'] = 1;
        } else if (*c == 'm' || *c == 'M') {
            *mirror = true;
        }
    }
}

}  // namespace vexilant
