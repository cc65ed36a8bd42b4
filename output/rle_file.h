// Pattern files: the cells as Golly's extended RLE, written to a file.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "engine/grid.h"
#include "engine/rle_writer.h"

// Writes rle_pattern_text to path through the shared all-or-nothing writer, a piece at a time as
// it is made (the whole text is never held); false with *error naming the path and the reason. The cells are
// octant cells (the viewer's copy), or a grid's as generation `generation`.
bool write_rle_file(const std::string& path, const uint8_t* cells, const vexilant::PatternFacts& facts,
                    std::string* error);
bool write_rle_file(const std::string& path, const vexilant::Grid& grid, uint64_t generation,
                    std::string* error);
