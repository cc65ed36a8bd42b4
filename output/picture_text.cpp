// SPDX-License-Identifier: MIT
#include "output/picture_text.h"

#include "engine/rule_notation.h"

// Turns a picture's facts into plain strings, writing the one side length twice because the grid
// is square; VEXILANT_VERSION must be a string literal, since adjacent literals join at compile
// time.
PictureText picture_text(const uint8_t* rule_table, uint64_t generation, int32_t grid_size, bool mirror) {
    PictureText text;
    text.software = "Vexilant " VEXILANT_VERSION;
    text.rule = vexilant::rule_digits(rule_table);
    text.generations = std::to_string(generation);
    text.size = std::to_string(grid_size) + " x " + std::to_string(grid_size);
    text.mirror = mirror ? "on" : "off";
    return text;
}
