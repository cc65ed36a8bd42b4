// Reading two-state macrocell files into their quadtree, counted before it is built, then walking
// it for the live cells.
// SPDX-License-Identifier: MIT
#include "macrocell_reader.h"

#include <algorithm>

#include "memory_need.h"
#include "octant_store.h"
#include "quoted_text.h"
#include "text_lines.h"
#include "user_values.h"

namespace vexilant {

namespace {

using Node = MacrocellTree::Node;

// A node of level n is 2^n cells across, so level 3 is the smallest kept here and its cells are
// held as bits instead of child numbers.
constexpr int LEAF_LEVEL = 3;      // an 8 x 8 leaf
constexpr int LARGEST_LEVEL = 62;  // every coordinate stays inside 64 bits

// Reads line[0], so the caller must have skipped empty lines, as read_tree does.
bool is_leaf_line(const std::string& line) { return line[0] == '.' || line[0] == '*' || line[0] == '$'; }

// Everything but the first line, blank lines and "#" lines is a node.
bool is_node_line(const std::string& line) { return !line.empty() && line[0] != '#'; }

// The cell at row r, column c is bit 8r + c: part[0] holds rows 0 to 3 and part[1] rows 4 to 7.
uint64_t leaf_bits(const Node& node) { return node.part[0] | uint64_t{node.part[1]} << 32; }

// Cells left out at the end of a row, and rows left out at the end of the leaf, stay dead. For
// example ".*$*" sets bit 1 (row 0, column 1) and bit 8 (row 1, column 0), so bits is 0x102.
bool read_leaf(const std::string& line, Node* node) {
    int row = 0, column = 0;
    uint64_t bits = 0;
    for (char c : line) {
        if (c == '$') {
            ++row, column = 0;
        } else if ((c == '.' || c == '*') && row < 8 && column < 8) {
            if (c == '*') bits |= uint64_t{1} << (8 * row + column);
            ++column;
        } else {
            return false;
        }
    }
    node->part[0] = static_cast<uint32_t>(bits);
    node->part[1] = static_cast<uint32_t>(bits >> 32);
    node->any = bits != 0;
    // A '$' may also close the eighth row, which leaves row at 8; a cell in that ninth row was
    // already refused in the loop.
    return row <= 8;
}

// "L a b c d": four node numbers, each 0 or one before this node and one level down.
bool read_branch(const std::string& line, const std::vector<Node>& nodes, Node* node, std::string* why) {
    int64_t numbers[5];
    int count = 0;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        // The count test refuses a sixth number before it could be written past the end of
        // numbers.
        if (line[i] < '0' || line[i] > '9' || count == 5) {
            *why = "is not a node 'level nw ne sw se'";
            return false;
        }
        int64_t value = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
            value = value * 10 + (line[i++] - '0');
            // Clamping keeps a long run of digits from overflowing. The clamped value still fits
            // the uint32_t of a part, is far above the largest level, and exceeds any node number
            // in a tree limited to MAX_GRID_SIZE, so it is refused below.
            if (value > 4000000000) value = 4000000000;
        }
        numbers[count++] = value;
    }
    if (count != 5) {
        *why = "is not a node 'level nw ne sw se'";
        return false;
    }
    // Tested ahead of the general range, so that these files get their own message.
    if (numbers[0] <= 1) {
        *why = "is a node of a multi-state pattern: only two-state patterns can be read";
        return false;
    }
    if (numbers[0] <= LEAF_LEVEL || numbers[0] > LARGEST_LEVEL) {
        *why = "has a level that is not 4 to " + std::to_string(LARGEST_LEVEL);
        return false;
    }
    node->level = static_cast<uint8_t>(numbers[0]);
    node->any = false;
    for (int k = 0; k < 4; ++k) {
        const int64_t number = numbers[k + 1];
        // This node is not in the vector yet, so nodes.size() is its own number. Requiring smaller
        // ones rules out cycles, which lets walk terminate and box_edge work in one forward pass.
        if (number >= static_cast<int64_t>(nodes.size())) {
            *why = "names node " + std::to_string(number) + ", which does not come before it";
            return false;
        }
        node->part[k] = static_cast<uint32_t>(number);
        // 0 stands for an empty quadrant at every level, so it must skip the level check: node 0
        // itself is stored with level 3.
        if (number == 0) continue;
        const Node& child = nodes[static_cast<size_t>(number)];
        // Exactly one level down, because box_edge and walk place children by half the parent's
        // width; it also bounds the depth of walk's recursion.
        if (child.level != node->level - 1) {
            *why = "has a node of level " + std::to_string(child.level) + " under one of level " +
                   std::to_string(node->level);
            return false;
        }
        node->any = node->any || child.any;
    }
    return true;
}

bool read_tree(const std::string& text, MacrocellTree* tree, std::string* rule, uint64_t* generation,
               std::string* error) {
    // Holding index 0 makes the first node line node 1, so the numbers written in the file index
    // the vector directly.
    tree->nodes.push_back(Node{{0, 0, 0, 0}, LEAF_LEVEL, false});  // node 0: empty
    TextLines lines(text);
    std::string line;
    lines.next(&line);  // "[M2] (golly 3.3)"
    while (lines.next(&line)) {
        if (line.empty()) continue;
        if (line[0] == '#') {
            if (line.rfind("#R", 0) == 0) *rule = first_word(line.substr(2));
            // "#G 140": the generation Golly was at when it wrote the file.
            if (line.rfind("#G", 0) == 0) {
                const std::string count = first_word(line.substr(2));
                if (const Refusal r = read_generations(count, generation)) {
                    *error = at_line(lines.number, "the generation " + quote_text(count, QUOTED_FILE_TEXT) +
                                                       " of the #G line is not a count: " + r.detail);
                    return false;
                }
            }
            continue;
        }
        Node node = {{0, 0, 0, 0}, LEAF_LEVEL, false};
        std::string why;
        // The comma expression sets the reason and yields false, since read_leaf gives none of its
        // own.
        const bool read = is_leaf_line(line)
                              ? (read_leaf(line, &node) || (why = "is not a leaf of 8 x 8 cells", false))
                              : read_branch(line, tree->nodes, &node, &why);
        if (!read) {
            *error =
                at_line(lines.number, "the macrocell line " + quote_text(line, QUOTED_FILE_TEXT) + " " + why);
            return false;
        }
        // A node's number is its position here, so the lines skipped above must be the same ones
        // is_node_line leaves out of the count.
        tree->nodes.push_back(node);
    }
    return true;
}

// One edge of the live cells' box of every node, from the node's top-left cell, into edge (one
// value per node, children first): the least column (least_x), the greatest column, the least row
// or the greatest row. One edge at a time keeps the scratch at 8 bytes a node.
void box_edge(const std::vector<Node>& nodes, bool columns, bool least, std::vector<int64_t>* edge) {
    for (size_t i = 1; i < nodes.size(); ++i) {
        const Node& node = nodes[i];
        if (!node.any) continue;
        if (node.level == LEAF_LEVEL) {
            // Not zero, since any is set; the bit scans below need that. With live cells at row 0,
            // column 5 and row 2, column 1 (bits 5 and 17), across becomes 0x22, giving columns 1
            // to 5, and the rows are 5 / 8 = 0 to 17 / 8 = 2.
            const uint64_t bits = leaf_bits(node);
            uint64_t across = bits;  // columns: the rows' bytes folded into one
            across |= across >> 32, across |= across >> 16, across |= across >> 8;
            across &= 0xFF;
            (*edge)[i] = columns ? (least ? __builtin_ctzll(across) : 63 - __builtin_clzll(across))
                                 : (least ? __builtin_ctzll(bits) : 63 - __builtin_clzll(bits)) / 8;
            continue;
        }
        const int64_t half = int64_t{1} << (node.level - 1);
        bool found = false;
        int64_t best = 0;
        for (int k = 0; k < 4; ++k) {
            const uint32_t child = node.part[k];
            // An empty child's entry in edge is never written for it, so it must not be read.
            if (child == 0 || !nodes[child].any) continue;
            // Quadrants run nw, ne, sw, se: bit 0 of k means the right half, bit 1 the lower half.
            // Under a level 4 node, a least column of 3 in the se child becomes 3 + 8 = 11.
            const int64_t at = (*edge)[child] + (((columns ? k & 1 : k & 2) != 0) ? half : 0);
            best = !found ? at : least ? std::min(best, at) : std::max(best, at);
            found = true;
        }
        (*edge)[i] = best;
    }
}

// Gives cells as runs of length 1, quadrant by quadrant, so not in row order over the whole
// pattern. A node shared by several parents is visited once for each place it appears. visit must
// not be null.
void walk(const std::vector<Node>& nodes, uint32_t index, int64_t x, int64_t y, LiveRunVisitor visit,
          void* context) {
    const Node& node = nodes[index];
    if (index == 0 || !node.any) return;
    if (node.level == LEAF_LEVEL) {
        const uint64_t bits = leaf_bits(node);
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                if (bits >> (8 * row + column) & 1) visit(x + column, y + row, 1, context);
        return;
    }
    const int64_t half = int64_t{1} << (node.level - 1);
    for (int k = 0; k < 4; ++k)
        walk(nodes, node.part[k], x + ((k & 1) ? half : 0), y + ((k & 2) ? half : 0), visit, context);
}

// The root's top-left cell in Golly's coordinates.
void root_corner(const Node& root, int64_t* x, int64_t* y) {
    // A level 4 root has half = 8 and so covers columns -8 to 7 and rows -7 to 8.
    const int64_t half = int64_t{1} << (root.level - 1);
    *x = -half;
    *y = 1 - half;
}

}  // namespace

// Sums, over the levels, the most aligned squares of 2^level cells that a pattern of the largest
// size can touch. For 127 cells, reach is 126 and level 3 allows 15 + 2 = 17 across, or 289 nodes;
// from level 7 up it is 2 across, or 4 nodes a level.
int64_t macrocell_node_limit(int32_t largest_grid) {
    const int64_t reach = std::max(largest_grid, 1) - 1;
    int64_t limit = 0;
    for (int level = LEAF_LEVEL; level <= LARGEST_LEVEL; ++level) {
        const int64_t across = (reach >> level) + 2;
        limit += across * across;
    }
    return limit;
}

// Counts node lines without parsing them, so an oversized tree is refused before memory is spent
// on it. On that refusal *count is one above the limit.
bool count_macrocell_nodes(const std::string& text, bool whole, int32_t largest_grid, int64_t* count,
                           std::string* error) {
    const int64_t limit = macrocell_node_limit(largest_grid);
    TextLines lines(text);
    std::string line;
    *count = 0;
    lines.next(&line);  // "[M2] (golly 3.3)"
    while (lines.next(&line) && (whole || lines.ended)) {
        if (!is_node_line(line)) continue;
        if (++*count > limit) {
            *error = at_line(lines.number, "the macrocell tree has more than " + std::to_string(limit) +
                                               " nodes, more than a pattern that fits a grid of " +
                                               std::to_string(largest_grid) + " x " +
                                               std::to_string(largest_grid) + " has");
            return false;
        }
    }
    return true;
}

// Counts, checks memory, builds the tree, then derives the box. *file is reset first and may be
// partly filled when this returns false.
bool read_macrocell_file(const std::string& text, PatternFile* file, std::string* error,
                         int32_t largest_grid) {
    *file = PatternFile();
    file->format = PatternFormat::Macrocell;
    int64_t count = 0;
    if (!count_macrocell_nodes(text, true, largest_grid, &count, error)) return false;
    // The nodes and one box edge at a time, asked for before anything is built.
    const int64_t need = (count + 1) * static_cast<int64_t>(sizeof(Node) + sizeof(int64_t));
    const int64_t available = memory_available();
    // A negative figure skips the check instead of refusing the file.
    if (available >= 0 && need > available) {
        *error = "not enough memory for the macrocell tree of " + std::to_string(count) + " nodes (" +
                 std::to_string(need >> 20) + " MiB; " + std::to_string(available >> 20) + " MiB available)";
        return false;
    }
    auto tree = std::make_shared<MacrocellTree>();
    // One extra place for node 0; with the exact count the vector does not grow while it is
    // filled.
    tree->nodes.reserve(static_cast<size_t>(count) + 1);
    if (!read_tree(text, tree.get(), &file->rule, &file->generation, error)) return false;
    // The last node in the file is the root. back() is valid even without node lines, because node
    // 0 is there.
    const Node& root = tree->nodes.back();
    if (tree->nodes.size() > 1 && root.any) {
        std::vector<int64_t> edge(tree->nodes.size());
        int64_t box[4];  // left, right, top, bottom
        // Sides 0 and 1 ask for columns, 2 and 3 for rows, and the even ones for the least value.
        // The same edge vector serves all four passes.
        for (int side = 0; side < 4; ++side) {
            box_edge(tree->nodes, side < 2, side % 2 == 0, &edge);
            box[side] = edge.back();
        }
        int64_t x = 0, y = 0;
        root_corner(root, &x, &y);
        file->box_x = x + box[0];
        file->box_y = y + box[2];
        file->box_width = box[1] - box[0] + 1;
        file->box_height = box[3] - box[2] + 1;
    }
    file->macrocell_tree = std::move(tree);
    // Done last, so a refused suffix fails the read although the tree is already in *file.
    return split_grid_suffix(&file->rule, &file->grid, error);
}

bool scan_macrocell(const std::string& text, const PatternFile& file, LiveRunVisitor visit, void* context,
                    std::string* error) {
    // Declared at function scope because tree_file may point to it until the walk is over.
    PatternFile read;
    const PatternFile* tree_file = &file;
    if (file.macrocell_tree == nullptr) {
        if (!read_macrocell_file(text, &read, error, MAX_GRID_SIZE)) return false;
        tree_file = &read;
    }
    const std::vector<Node>& nodes = tree_file->macrocell_tree->nodes;
    // Only node 0 is there, so there is no root to walk and no cell to give.
    if (nodes.size() == 1) return true;
    int64_t x = 0, y = 0;
    root_corner(nodes.back(), &x, &y);
    walk(nodes, static_cast<uint32_t>(nodes.size() - 1), x, y, visit, context);
    return true;
}

}  // namespace vexilant
