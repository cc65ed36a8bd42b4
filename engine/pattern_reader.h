// One reader for the two-state pattern formats Golly writes, told apart by their content.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "api.h"
#include "pattern_file.h"

namespace vexilant {

// Recognises the format by the text's first lines (RLE, plaintext, Life 1.05, Life 1.06,
// macrocell) and reads all but the cells into *file, checking the whole text. False with
// *error a sentence: the line and what is wrong, or the format found and that it is not read.
// The text is the file's bytes after any decompression.
VEXILANT_API bool read_pattern_file(const std::string& text, PatternFile* file, std::string* error);

// Gives every live cell of the file read by read_pattern_file to visit, in the file's
// coordinates. The text must be the one read.
VEXILANT_API bool scan_pattern_cells(const std::string& text, const PatternFile& file, LiveRunVisitor visit,
                                     void* context, std::string* error);

}  // namespace vexilant
