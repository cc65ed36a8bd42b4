// Golly's plain-text pattern formats: plaintext (.cells), Life 1.05 and Life 1.06.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "pattern_file.h"

namespace vexilant {

// Reads the file's rule (a Life 1.05 or 1.06 "#R S/B" or "#N" line; none in plaintext) and the
// box of its live cells into *file, checking every line. file->format says which format it is.
// False with *error a sentence naming the line.
bool read_life_text_file(const std::string& text, PatternFile* file, std::string* error);

// The live cells, in the file's coordinates:
//   plaintext: "!" lines are comments, each other line a row from (0, 0) down; in a file starting
//     with a "!" line O is live, . dead and any other character takes no column, in one without,
//     . and blanks are dead and every other character live (as Golly reads them);
//   Life 1.05: "#P x y" starts a block at that cell (a bare "#P" goes on below the last row, at the
//     block's left column), * live, . dead;
//   Life 1.06: one live cell "x y" per line.
bool scan_life_text(const std::string& text, const PatternFile& file, LiveRunVisitor visit, void* context,
                    std::string* error);

}  // namespace vexilant
