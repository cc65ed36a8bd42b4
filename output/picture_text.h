// The notes a picture file carries (PNG text chunks, the page's exports): what made it and which
// rule, generation, size and mirror mode it shows.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

// The notes, each as the file writes it.
struct PictureText {
    std::string software;     // "Vexilant 0.20"
    std::string rule;         // the block sums of the rule table, "12359"
    std::string generations;  // the generation shown, "63"
    std::string size;         // "127 x 127"
    std::string mirror;       // "on" or "off"
};

// The text of a picture of an N x N grid of this rule and boundary at this generation.
PictureText picture_text(const uint8_t* rule_table, uint64_t generation, int32_t grid_size, bool mirror);
