// Conversion between the block-sum rule table and Golly's B/S notation.
// SPDX-License-Identifier: MIT
#include "rule_notation.h"

#include <cstring>

#include "cell_types.h"
#include "quoted_text.h"

namespace vexilant {

// Converts a block-sum rule table to B/S text, digits or a bit set, and back. Entry n of the table
// is the new state for block sum n, and the sum counts the cell itself with its eight neighbours.
// Reading B/S text runs from rule_from_bs through read_bs_rule to read_counts_of, which collects
// birth and survival counts separately. They are then checked against each other, and the table is
// written only once both steps have passed.
std::string rule_to_bs(const uint8_t* table) {
    std::string text = "B";
    for (int n = 0; n <= 8; ++n)
        if (table[n]) text += static_cast<char>('0' + n);
    text += "/S";
    // A live cell adds itself to the sum, so survival on n is entry n + 1: entry 3 alone gives
    // "B3/S2".
    for (int n = 0; n <= 8; ++n)
        if (table[n + 1]) text += static_cast<char>('0' + n);
    return text;
}

std::string rule_digits(const uint8_t* table) {
    std::string text;
    for (int n = 0; n <= 9; ++n)
        if (table[n]) text += static_cast<char>('0' + n);
    return text;
}

namespace {

// Golly's spellings: "B3/S23", "b3s23", "S23/B3", "S23B3", "B3" (no survival), and the old
// digits-only order survival/birth "23/3". A digit may repeat; 9 is no count of eight neighbours.
bool read_counts_of(const std::string& text, bool birth[9], bool survival[9]) {
    std::string lower;
    for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const bool lettered = lower.find_first_of("bs") != std::string::npos;
    bool* part = nullptr;
    bool seen_b = false, seen_s = false, slash = false;
    if (!lettered) {
        // "S/B": exactly one slash, digits either side.
        const size_t at = lower.find('/');
        if (at == std::string::npos || lower.find('/', at + 1) != std::string::npos) return false;
        // For "23/3", at is 2: the digits before it set survival 2 and 3, the one after it birth
        // 3. Either side may be empty.
        for (size_t i = 0; i < lower.size(); ++i) {
            if (i == at) continue;
            if (lower[i] < '0' || lower[i] > '8') return false;
            (i < at ? survival : birth)[lower[i] - '0'] = true;
        }
        return true;
    }
    for (size_t i = 0; i < lower.size(); ++i) {
        const char c = lower[i];
        if (c == 'b' || c == 's') {
            bool& seen = c == 'b' ? seen_b : seen_s;
            if (seen) return false;
            seen = true;
            part = c == 'b' ? birth : survival;
        } else if (c == '/') {
            // One slash, between the two parts.
            if (slash || part == nullptr || i + 1 == lower.size()) return false;
            slash = true;
            // Digits need a new letter after the slash, so "B3/23" is refused.
            part = nullptr;
        } else if (c >= '0' && c <= '8' && part != nullptr) {
            part[c - '0'] = true;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

void rule_table_from_entries(uint16_t entries, uint8_t* table) {
    std::memset(table, 0, sizeof(RuleTable));
    for (int b = 0; b <= 9; ++b) table[b] = static_cast<uint8_t>((entries >> b) & 1);
}

uint16_t rule_entries(const uint8_t* table) {
    uint16_t entries = 0;
    for (int b = 0; b <= 9; ++b)
        if (table[b] != 0) entries = static_cast<uint16_t>(entries | (1u << b));
    return entries;
}

BsReading read_bs_rule(const std::string& text, uint8_t* table, std::string* why) {
    bool birth[9] = {}, survival[9] = {};
    if (!read_counts_of(text, birth, survival)) {
        *why = "not a two-state B/S rule of the eight neighbours (such as B3/S23)";
        return BsReading::NotBs;
    }
    // B3/S23 passes at n = 3 (B3 with S2) but fails at n = 4, where S3 has no B4.
    for (int n = 1; n <= 8; ++n) {
        if (birth[n] != survival[n - 1]) {
            *why = "no block-sum rule: a dead cell with " + std::to_string(n) +
                   (n == 1 ? " live neighbour" : " live neighbours") + " and a live cell with " +
                   std::to_string(n - 1) + " have the same block sum, so B" + std::to_string(n) + " and S" +
                   std::to_string(n - 1) + " come together or not at all";
            return BsReading::NotBlockSum;
        }
    }
    // Entries from 10 up keep what the caller had there.
    std::memset(table, 0, 10);
    for (int n = 0; n <= 8; ++n) table[n] = birth[n] ? 1 : 0;
    // Sums 0 and 9 come only from B0 and S8, which have no partner to agree with.
    table[9] = survival[8] ? 1 : 0;
    return BsReading::Read;
}

bool rule_from_bs(const std::string& text, uint8_t* table, std::string* error) {
    std::string why;
    if (read_bs_rule(text, table, &why) == BsReading::Read) return true;
    *error = "the rule " + quote_text(text, QUOTED_FILE_TEXT) + " is " + why;
    return false;
}

}  // namespace vexilant
