// Reading two-state macrocell files into their quadtree, then walking it for the live cells.
// SPDX-License-Identifier: MIT
#include "macrocell_reader.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "quoted_text.h"
#include "text_lines.h"

namespace vexilant {

namespace {

// Parses macrocell text into a flat list of nodes in which a branch names its children by their
// place in the list, then turns that tree into either a bounding box or a stream of live cells.
// Each node carries the box of its own live cells, built from its children's boxes as it is read,
// so the file reader takes the pattern's size from the last node without walking the tree. The
// scanner parses the text again and descends from that same last node, the root, adding quadrant
// offsets on the way down to each leaf.
constexpr int LEAF_LEVEL = 3;    // an 8 x 8 leaf
constexpr int LARGEST_LEVEL = 62;  // every coordinate stays inside 64 bits

struct Node {
    int level = LEAF_LEVEL;
    uint64_t bits = 0;          // a leaf's cells, bit 8 * row + column
    uint32_t child[4] = {};     // nw, ne, sw, se; 0 is the empty node
    bool any = false;           // a live cell somewhere below
    int64_t left = 0, top = 0, right = 0, bottom = 0;  // their box, from the node's top-left cell
};

// Edges are inclusive. The first box is copied instead of merged, since the zeros a new node
// starts with would otherwise stretch the box to its top-left corner.
void widen(Node* node, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    if (!node->any) {
        node->any = true;
        node->left = left, node->top = top, node->right = right, node->bottom = bottom;
        return;
    }
    node->left = std::min(node->left, left);
    node->top = std::min(node->top, top);
    node->right = std::max(node->right, right);
    node->bottom = std::max(node->bottom, bottom);
}

// Cells after the last one written in a row stay dead: ".*$*" sets bit 1 (row 0, column 1) and bit
// 8 (row 1, column 0).
bool read_leaf(const std::string& line, Node* node) {
    int row = 0, column = 0;
    for (char c : line) {
        if (c == '$') {
            ++row, column = 0;
        } else if ((c == '.' || c == '*') && row < 8 && column < 8) {
            if (c == '*') {
                node->bits |= uint64_t{1} << (8 * row + column);
                widen(node, column, row, column, row);
            }
            ++column;
        } else {
            return false;
        }
    }
    // Row 8 is allowed because a "$" may also end the eighth row; a cell there has already been
    // refused above.
    return row <= 8;
}

// "L a b c d": four node numbers, each 0 or one before this node and one level down.
bool read_branch(const std::string& line, const std::vector<Node>& nodes, Node* node, std::string* why) {
    std::vector<int64_t> numbers;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        if (line[i] < '0' || line[i] > '9') {
            *why = "is not a node 'level nw ne sw se'";
            return false;
        }
        int64_t value = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
            value = value * 10 + (line[i++] - '0');
            // Capping at each digit keeps a long run of digits from overflowing, and the cap still
            // fits the 32-bit child index.
            if (value > 4000000000) value = 4000000000;
        }
        numbers.push_back(value);
    }
    if (numbers.size() != 5) {
        *why = "is not a node 'level nw ne sw se'";
        return false;
    }
    // Tested before the general range so that these levels get their own message.
    if (numbers[0] <= 1) {
        *why = "is a node of a multi-state pattern: only two-state patterns can be read";
        return false;
    }
    if (numbers[0] <= LEAF_LEVEL || numbers[0] > LARGEST_LEVEL) {
        *why = "has a level that is not 4 to " + std::to_string(LARGEST_LEVEL);
        return false;
    }
    node->level = static_cast<int>(numbers[0]);
    const int64_t half = int64_t{1} << (node->level - 1);
    for (int k = 0; k < 4; ++k) {
        const int64_t number = numbers[k + 1];
        // Accepting earlier nodes only rules out cycles, so the recursion in walk ends.
        if (number >= static_cast<int64_t>(nodes.size())) {
            *why = "names node " + std::to_string(number) + ", which does not come before it";
            return false;
        }
        node->child[k] = static_cast<uint32_t>(number);
        if (number == 0) continue;
        const Node& child = nodes[static_cast<size_t>(number)];
        if (child.level != node->level - 1) {
            *why = "has a node of level " + std::to_string(child.level) + " under one of level " +
                   std::to_string(node->level);
            return false;
        }
        if (!child.any) continue;
        // Bit 0 of k means east and bit 1 south. Under a level 4 node half is 8, so a cell at (2,
        // 1) of the se child (k = 3) lies at (10, 9) here.
        const int64_t dx = (k & 1) ? half : 0, dy = (k & 2) ? half : 0;
        widen(node, child.left + dx, child.top + dy, child.right + dx, child.bottom + dy);
    }
    return true;
}

// Nodes are numbered from 1 in file order; blank and "#" lines take no number. Of several "#R"
// lines the last one wins, and with none *rule is left as it was.
bool read_tree(const std::string& text, std::vector<Node>* nodes, std::string* rule, std::string* error) {
    nodes->assign(1, Node());  // node 0: empty
    TextLines lines(text);
    std::string line;
    lines.next(&line);  // "[M2] (golly 3.3)"
    while (lines.next(&line)) {
        if (line.empty()) continue;
        if (line[0] == '#') {
            if (line.rfind("#R", 0) == 0) *rule = first_word(line.substr(2));
            continue;
        }
        // A new node starts at LEAF_LEVEL, which read_leaf relies on: only read_branch sets a
        // level.
        Node node;
        std::string why;
        const bool read = (line[0] == '.' || line[0] == '*' || line[0] == '$')
                              ? (read_leaf(line, &node) || (why = "is not a leaf of 8 x 8 cells", false))
                              : read_branch(line, *nodes, &node, &why);
        if (!read) {
            *error = at_line(lines.number, "the macrocell line " + quote_text(line, QUOTED_FILE_TEXT) + " " + why);
            return false;
        }
        nodes->push_back(node);
    }
    return true;
}

void walk(const std::vector<Node>& nodes, uint32_t index, int64_t x, int64_t y, LiveRunVisitor visit,
          void* context) {
    const Node& node = nodes[index];
    // Skipping subtrees without live cells keeps huge empty areas cheap. A child shared by several
    // parents is walked once for each place it appears.
    if (index == 0 || !node.any) return;
    if (node.level == LEAF_LEVEL) {
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                if (node.bits >> (8 * row + column) & 1) visit(x + column, y + row, 1, context);
        return;
    }
    const int64_t half = int64_t{1} << (node.level - 1);
    for (int k = 0; k < 4; ++k)
        walk(nodes, node.child[k], x + ((k & 1) ? half : 0), y + ((k & 2) ? half : 0), visit, context);
}

// The root's top-left cell in Golly's coordinates.
void root_corner(const Node& root, int64_t* x, int64_t* y) {
    // A level 4 root has half = 8, so its top-left cell is (-8, -7).
    const int64_t half = int64_t{1} << (root.level - 1);
    *x = -half;
    *y = 1 - half;
}

}  // namespace

bool read_macrocell_file(const std::string& text, PatternFile* file, std::string* error) {
    *file = PatternFile();
    file->format = PatternFormat::Macrocell;
    std::vector<Node> nodes;
    if (!read_tree(text, &nodes, &file->rule, error)) return false;
    const Node& root = nodes.back();
    // Without live cells the box keeps the defaults of a new PatternFile.
    if (nodes.size() > 1 && root.any) {
        int64_t x = 0, y = 0;
        root_corner(root, &x, &y);
        file->box_x = x + root.left;
        file->box_y = y + root.top;
        file->box_width = root.right - root.left + 1;
        file->box_height = root.bottom - root.top + 1;
    }
    return split_grid_suffix(&file->rule, &file->grid, error);
}

bool scan_macrocell(const std::string& text, const PatternFile& file, LiveRunVisitor visit, void* context,
                    std::string* error) {
    (void)file;
    std::vector<Node> nodes;
    std::string rule;
    if (!read_tree(text, &nodes, &rule, error)) return false;
    // Only the empty node 0 is there, so the file has no tree and no cell to give.
    if (nodes.size() == 1) return true;
    int64_t x = 0, y = 0;
    root_corner(nodes.back(), &x, &y);
    walk(nodes, static_cast<uint32_t>(nodes.size() - 1), x, y, visit, context);
    return true;
}

}  // namespace vexilant
