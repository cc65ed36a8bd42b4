// A pattern file's cells placed on a symmetric grid: its rule, its grid, centring, the fit and
// the check (or the making) of the eight symmetries of the square.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grid.h"
#include "pattern_file.h"

namespace vexilant {

// What the caller decided instead of the file.
struct PatternChoices {
    bool rule_given = false;  // the grid's rule stands; the file's is not read
    bool size_given = false;  // the grid's size was chosen: a file's other grid is only warned of
    bool symmetrize = false;  // the union of the pattern's eight images instead of the check
    std::string rule_hint;    // how to give a rule instead ("give one with -r"), for refusals
    std::string size_hint;    // how to give a larger grid ("give a larger -s"), for refusals
};

// The grid a file's bounded plane (":P41,41", an odd side) or torus (":T40,40", an even side W:
// the mirror grid of W + 1) makes when no size is given.
struct PatternGrid {
    bool given = false;  // the file names a bounded grid and no size was chosen
    int32_t size = 0;
    bool mirror = false;  // a torus: the grid's mirror mode
};

// The file's grid, or none. False with *error the reason for a grid no symmetric grid can be:
// shifted, not square, a Klein bottle, cross-surface or sphere; and, when it would set the size,
// a side no grid has.
bool pattern_grid(const PatternFile& file, bool size_given, PatternGrid* grid, std::string* error);

// The refusals place_pattern makes before it looks at a cell, for a grid of n cells across: the
// file's grid that no symmetric grid can be, its rule that is no block-sum rule (unless
// choices.rule_given) and, when box_known, its box larger than the grid. With the same reasons, so
// a front end reading a long text can refuse it from its head (pattern_reader.h) before the rest.
bool check_pattern_fit(const PatternFile& file, const PatternChoices& choices, int32_t n, bool box_known,
                       std::string* error);

// Places the cells on grid (allocated, all dead; its next buffer is scratch and is left all
// dead). Without choices.rule_given the file's rule (Golly's B3/S23 when it names none) replaces
// the grid's, refused when it is no block-sum rule; a torus turns mirror mode on. With a position
// (Vexilant's own files) the file's (0, 0) is the grid's centre, else the file's box is centred.
// The cells must keep the eight symmetries unless choices.symmetrize; they must fit. Every
// warning (a file's grid unlike this one) is appended to *warnings. False with *error the reason,
// cells in the file's own coordinates, the grid all dead and its rule as it came.
bool place_pattern(const std::string& text, const PatternFile& file, const PatternChoices& choices, Grid* grid,
                   std::vector<std::string>* warnings, std::string* error);

}  // namespace vexilant
