// Golly's macrocell format ("[M2]"): a quadtree of 8 x 8 leaves, two-state only.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "pattern_file.h"

namespace vexilant {

// Reads the "#R" rule and the tree, checking every node, and the box of the live cells into *file.
// False with *error a sentence naming the line (a multi-state tree is refused).
bool read_macrocell_file(const std::string& text, PatternFile* file, std::string* error);

// The live cells, where Golly puts them: the root's top-left cell at (-2^(L-1), 1 - 2^(L-1)) for
// a root of level L (Golly's y axis points up inside the tree).
bool scan_macrocell(const std::string& text, const PatternFile& file, LiveRunVisitor visit, void* context,
                    std::string* error);

}  // namespace vexilant
