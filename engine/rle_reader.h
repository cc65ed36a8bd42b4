// Reading Golly's RLE pattern files: the header and comment lines, and the runs of the body.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace vexilant {

// What comes before the cells.
struct RleHeader {
    int64_t width = 0;          // x = ...: the pattern's box
    int64_t height = 0;         // y = ...
    std::string rule;           // rule = ..., as written ("" when the header names none)
    bool has_position = false;  // a "#CXRLE Pos=x,y" line gave the box's top-left cell
    int64_t position_x = 0;     // Golly's coordinates of that cell, the origin at the centre
    int64_t position_y = 0;
    size_t body_start = 0;  // offset in the text of the line after the header
    int body_line = 0;      // that line's number, from 1
};

// Reads the "#" lines and the "x = .., y = .., rule = .." header. False with *error a sentence
// (with the line number) when there is no header or it does not read.
bool read_rle_header(const std::string& text, RleHeader* header, std::string* error);

// Called once per run of live cells: column x and row y of its first cell, from the box's top-left
// cell, and the run's length (>= 1), in the order of the file.
using LiveRunVisitor = void (*)(int64_t x, int64_t y, int64_t length, void* context);

// Reads the body after the header: counts, b (dead), o (live), $ (end of row), up to !. False with
// *error a sentence naming the line for a multi-state letter, any other character, a count of 0
// or above 2^31 - 1, a count with no tag, or a missing "!".
bool scan_rle_body(const std::string& text, const RleHeader& header, LiveRunVisitor visit, void* context,
                   std::string* error);

}  // namespace vexilant
