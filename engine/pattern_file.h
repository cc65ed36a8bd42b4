// What a two-state pattern file says, in whichever of Golly's formats it is written.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "api.h"
#include "grid_suffix.h"

namespace vexilant {

struct MacrocellTree;  // macrocell_reader.h

/// The formats read_pattern_file recognises.
enum class PatternFormat : uint8_t { Rle, Plaintext, Life105, Life106, Macrocell };

/// "RLE", "plaintext (.cells)", "Life 1.05", "Life 1.06", "macrocell".
VEXILANT_API const char* pattern_format_name(PatternFormat format);

/// Everything but the cells. Coordinates are the file's own, as Golly shows them: an RLE file's
/// top-left cell at (0, 0), or where its "#CXRLE Pos" puts it; Life 1.05, Life 1.06 and macrocell
/// cells where they say; y grows downwards.
struct PatternFile {
    PatternFormat format = PatternFormat::Rle;  ///< the format recognised
    std::string rule;         ///< the B/S rule as written, grid suffix removed; "" when none is named
    GridSuffix grid;          ///< the rule's ":P" or ":T" grid; Unbounded when there is none
    bool has_position = false;  ///< a "#CXRLE Pos=x,y": Vexilant's own files put the grid's centre at 0, 0
    uint64_t generation = 0;    ///< "#CXRLE Gen=G"; 0 when not given
    /// The box that is centred on the grid when there is no position: the RLE header's x and y,
    /// else the box of the live cells (width 0 when there are none).
    ///@{
    int64_t box_x = 0, box_y = 0, box_width = 0, box_height = 0;
    ///@}
    size_t body_start = 0;  ///< where the cells begin, for the scan: the byte
    int body_line = 1;      ///< and its line
    ///@{
    /// The file coordinates of the body's first cell.
    int64_t origin_x = 0, origin_y = 0;
    ///@}
    /// A macrocell file's tree, read once with the file and shared by its copies; null otherwise.
    std::shared_ptr<const MacrocellTree> macrocell_tree;
};

/// Called once per run of live cells: file column x and row y of its first cell, and its length
/// (>= 1). Cells may come in any order and more than once.
using LiveRunVisitor = void (*)(int64_t x, int64_t y, int64_t length, void* context);

}  // namespace vexilant
