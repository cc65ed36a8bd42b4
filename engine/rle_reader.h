// Reading Golly's RLE pattern files: the "#" lines, the header, and the runs of the body, read as
// Golly reads them.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "pattern_file.h"

namespace vexilant {

// Reads the "#" lines ("#CXRLE Pos=x,y Gen=G", "#r rule") and the "x = .., y = .., rule = .."
// header into *file, and checks the body once. False with *error a sentence (with the line
// number) when the header or the body does not read.
bool read_rle_file(const std::string& text, PatternFile* file, std::string* error);

// read_rle_file's reading of the "#" lines and the header alone, on a text whose rest may be still
// to come (whole false: only lines that have their line end are read). *found when the header has
// been read, into *file as read_rle_file reads it. False with *error for a line that does not read,
// and for a whole text with no header.
bool read_rle_head(const std::string& text, bool whole, PatternFile* file, bool* found, std::string* error);

// The body after the header: counts, b and . (dead), o and A (live), $ (end of row), up to ! or
// the end. As in Golly, a count goes on across a line end but a blank drops it, a count of 0 is
// 1, and a line starting with # is passed over. False with *error naming the line for a
// multi-state letter, another character, or a count above 2^31 - 1.
bool scan_rle_body(const std::string& text, const PatternFile& file, LiveRunVisitor visit, void* context,
                   std::string* error);

}  // namespace vexilant
