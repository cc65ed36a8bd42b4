// Conversion between the block-sum rule table and Golly's B/S notation.
// SPDX-License-Identifier: MIT
#include "rule_notation.h"

#include <cstring>

namespace vexilant {

std::string rule_to_bs(const uint8_t* table) {
    std::string text = "B";
    for (int n = 0; n <= 8; ++n)
        if (table[n]) text += static_cast<char>('0' + n);
    text += "/S";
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

// The digits of one part after its letter, up to '/' or the end; false for anything but 0 .. 8.
bool read_counts(const std::string& part, bool counts[9]) {
    for (size_t i = 1; i < part.size(); ++i) {
        if (part[i] < '0' || part[i] > '8') return false;
        counts[part[i] - '0'] = true;
    }
    return true;
}

}  // namespace

bool rule_from_bs(const std::string& text, uint8_t* table, std::string* error) {
    const size_t slash = text.find('/');
    std::string first = slash == std::string::npos ? text : text.substr(0, slash);
    std::string second = slash == std::string::npos ? "" : text.substr(slash + 1);
    auto letter = [](const std::string& part) {
        return part.empty() ? '\0' : static_cast<char>(part[0] | 0x20);
    };
    if (letter(first) == 's') std::swap(first, second);
    bool birth[9] = {}, survival[9] = {};
    if (slash == std::string::npos || letter(first) != 'b' || letter(second) != 's' ||
        !read_counts(first, birth) || !read_counts(second, survival)) {
        *error =
            "the rule '" + text + "' is not a two-state B/S rule of the eight neighbours (such as B3/S23)";
        return false;
    }
    for (int n = 1; n <= 8; ++n) {
        if (birth[n] != survival[n - 1]) {
            *error = "the rule '" + text + "' is no block-sum rule: a dead cell with " + std::to_string(n) +
                     " live neighbours and a live cell with " + std::to_string(n - 1) +
                     " have the same block sum, so B" + std::to_string(n) + " and S" + std::to_string(n - 1) +
                     " come together or not at all";
            return false;
        }
    }
    std::memset(table, 0, 10);
    for (int n = 0; n <= 8; ++n) table[n] = birth[n] ? 1 : 0;
    table[9] = survival[8] ? 1 : 0;
    return true;
}

}  // namespace vexilant
