// One reader for the two-state pattern formats Golly writes, told apart by their content.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "api.h"
#include "grid_limits.h"
#include "pattern_file.h"

namespace vexilant {

/// Recognises the format by the text's first lines (RLE, plaintext, Life 1.05, Life 1.06,
/// macrocell) and reads all but the cells into *file, checking the whole text. False with
/// *error a sentence: the line and what is wrong, or the format found and that it is not read.
/// The text is the file's bytes after any decompression. A macrocell tree of more nodes than a
/// pattern that fits a grid of largest_grid has is refused before it is built.
VEXILANT_API bool read_pattern_file(const std::string& text, PatternFile* file, std::string* error,
                                    int32_t largest_grid = MAX_GRID_SIZE);

/// What the start of a text already settles of what read_pattern_file reads from the whole.
struct PatternHead {
    bool rule_known = false;  ///< the format, rule and grid in the PatternFile are the whole text's
    bool box_known = false;   ///< and its box too (an RLE header's x and y)
    bool settled = false;     ///< more of the text can settle nothing more
};

/// For a long text read in pieces (a stream of gigabytes), so that it is refused before the rest
/// comes: reads text, the part that has come, as far as it settles what read_pattern_file would
/// read from the whole: the format; an RLE file's "#" lines and header; that plaintext names no rule (a
/// first line of cells not yet ended is taken as plaintext: were it to hold something else later,
/// it would be no pattern, which names no rule either); a macrocell tree's count of nodes so far.
/// Life 1.05 and 1.06 may name their rule on any line, so nothing is settled before the end. False
/// with *error where read_pattern_file refuses the whole text for what is there already.
VEXILANT_API bool read_pattern_head(const std::string& text, int32_t largest_grid, PatternFile* file,
                                    PatternHead* head, std::string* error);

/// Gives every live cell of the file read by read_pattern_file to visit, in the file's
/// coordinates. The text must be the one read.
VEXILANT_API bool scan_pattern_cells(const std::string& text, const PatternFile& file, LiveRunVisitor visit,
                                     void* context, std::string* error);

}  // namespace vexilant
