// Golly's extended RLE text of the cells, which Golly opens and continues.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "api.h"
#include "grid.h"

namespace vexilant {

/// What the pattern file says besides the cells.
struct PatternFacts {
    int32_t grid_size;    ///< N, odd
    const uint8_t* rule;  ///< the ten rule-table entries
    bool mirror;          ///< mirror mode: Golly's torus of N - 1 instead of the bounded plane of N
    uint64_t generation;  ///< the generation the cells are, exact to 2^64 - 1
};

/// The RLE text of cells in the engine's octant store (the viewer keeps copies of its grid's cells
/// in that form): "#CXRLE Pos=-h,-h Gen=G" so the centre cell sits at Golly's
/// origin and the generation count goes on where it was,
/// "#C" lines with the Vexilant rule, generation and mirror mode, the header "x = N, y = N, rule =
/// B.../S...:PN,N" (mirror: "x = N-1, y = N-1, ...:T(N-1),(N-1)", the grid's period), then the rows in
/// runs of b and o, dead cells at the end of a row left out, lines of at most 70 characters. For a
/// rule with B0 the comment lines also carry b0_pattern_note, so the file says it wherever it goes.
VEXILANT_API std::string rle_pattern_text(const uint8_t* cells, const PatternFacts& facts);

/// The same text of a grid's cells, size, rule and boundary, as generation `generation` (the
/// grid's own count, or the one a caller shows); "" for an empty grid.
VEXILANT_API std::string rle_pattern_text(const Grid& grid, uint64_t generation);

/// Takes the next piece of a pattern's text; false when it cannot (the writing then stops).
using RleSink = std::function<bool(const char* data, size_t size)>;

/// rle_pattern_text's text of the octant cells, handed to sink in pieces of some 64 KiB as the
/// rows are read, so that the whole text is never held. False when the sink refused a piece (it
/// is handed nothing more).
VEXILANT_API bool write_rle_pattern(const uint8_t* cells, const PatternFacts& facts, const RleSink& sink);
/// The same text of a grid as generation `generation`, in pieces; nothing for an empty grid.
VEXILANT_API bool write_rle_pattern(const Grid& grid, uint64_t generation, const RleSink& sink);

/// The most bytes rle_pattern_text can give for a grid of this size, whatever the cells: what a
/// pattern text needs in memory (rle_pattern_text makes it in a buffer of this size, reserved at
/// once).
VEXILANT_API int64_t rle_text_bound(int32_t grid_size);

/// Golly runs a rule with B0 on a bounded grid by another method than the plain one (it swaps the
/// states every generation), so it does not continue such a pattern exactly.
VEXILANT_API bool golly_continues_exactly(const uint8_t* rule);

/// What a pattern of a B0 rule needs to say, a sentence without the final stop: the cells are
/// exact, but Golly will not continue them exactly.
VEXILANT_API extern const char* const b0_pattern_note;

}  // namespace vexilant
