// Golly's macrocell format ("[M2]"): a quadtree of 8 x 8 leaves, two-state only.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pattern_file.h"

namespace vexilant {

// A file's tree as read, kept with its PatternFile so that each scan of the cells walks it
// instead of reading the text again.
struct MacrocellTree {
    // 20 bytes a node: a tree of a large grid has tens of millions of them.
    struct Node {
        uint32_t part[4];  // a leaf: its 64 cells, bit 8 * row + column, in part[0] (low) and part[1];
                           // a branch: its children nw, ne, sw, se (0 is the empty node)
        uint8_t level;     // 3 for a leaf, 4 to 62 for a branch
        bool any;          // a live cell somewhere below
    };
    std::vector<Node> nodes;  // [0] the empty node; each node comes after its children; the root last
};

// The most node lines a macrocell file of a pattern that fits a grid of largest_grid cells across
// has, each of its distinct nodes written once as Golly writes them: at level k no more than the
// aligned squares of side 2^k that such a pattern's box meets.
int64_t macrocell_node_limit(int32_t largest_grid);

// Counts the node lines (leaves and branches) of the text, with whole false only those that have
// their line end (the rest of the text is still to come). False with *error naming the first line
// past macrocell_node_limit(largest_grid).
bool count_macrocell_nodes(const std::string& text, bool whole, int32_t largest_grid, int64_t* count,
                           std::string* error);

// Reads the "#R" rule and the tree, checking every node, and the box of the live cells into *file,
// the tree into file->macrocell_tree. The nodes are counted first, and refused beyond
// macrocell_node_limit(largest_grid) or the memory the process can still take. False with *error
// a sentence naming the line (a multi-state tree is refused).
bool read_macrocell_file(const std::string& text, PatternFile* file, std::string* error,
                         int32_t largest_grid);

// The live cells, where Golly puts them: the root's top-left cell at (-2^(L-1), 1 - 2^(L-1)) for
// a root of level L (Golly's y axis points up inside the tree). Walks file.macrocell_tree; text is
// read again only for a file record that has none.
bool scan_macrocell(const std::string& text, const PatternFile& file, LiveRunVisitor visit, void* context,
                    std::string* error);

}  // namespace vexilant
