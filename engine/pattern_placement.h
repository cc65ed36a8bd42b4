// A pattern file's cells placed on a symmetric grid: its rule, its grid, centring, the fit and
// the check (or the making) of the eight symmetries of the square.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api.h"
#include "grid.h"
#include "grid_limits.h"
#include "pattern_file.h"
#include "refusal.h"
#include "user_values.h"

namespace vexilant {

/// What a front end asks of the grid a pattern file is placed on.
struct PatternGridRequest {
    int32_t size = 0;                          ///< the size the user gave (odd), 0 for none
    MirrorChoice mirror = MirrorChoice::Unset;  ///< the user's mirror setting
    int32_t default_size = DEFAULT_GRID_SIZE;  ///< when neither the user nor the file names a grid
    bool default_mirror = false;               ///< mirror mode when neither sets it
    int32_t largest = MAX_GRID_SIZE;           ///< the largest grid the front end makes
};

/// The grid decide_pattern_grid chose.
struct PatternGridChoice {
    int32_t size = 0;        ///< N, odd
    bool mirror = false;     ///< mirror mode
    bool from_file = false;  ///< the file's own bounded grid or torus
};

/// The grid a pattern is placed on, by one rule for every front end:
/// 1. a size the user gave;
/// 2. else the file's own bounded grid, when it is at most largest: ":P41,41" (an odd side) is
///    that grid, a torus ":T40,40" (an even side W) the mirror grid of W + 1;
/// 3. else default_size, or, when the pattern's box does not fit there, the smallest odd size that
///    holds it as it is placed (at its position, or centred), up to largest (place_pattern then
///    warns of a file's grid unlike the grid's).
/// Mirror mode is the user's setting; else on for a torus file; else default_mirror. A file grid no
/// symmetric grid can be (shifted, not square, a Klein bottle, cross-surface or sphere) is Unusable;
/// one of a side no grid has, when it would set the size, Unusable with the remedy of a size given.
VEXILANT_API Refusal decide_pattern_grid(const PatternFile& file, const PatternGridRequest& request,
                                         PatternGridChoice* choice);

/// What the caller decided instead of the file.
struct PatternChoices {
    bool rule_given = false;  ///< the grid's rule stands; the file's is not read
    bool symmetrize = false;  ///< the union of the pattern's eight images instead of the check
};

/// The refusals place_pattern makes before it looks at a cell, for a grid of n cells across: the
/// file's grid that no symmetric grid can be, its rule that is no block-sum rule (unless
/// choices.rule_given) and, when box_known, its box larger than the grid. With the same refusals, so
/// a front end reading a long text can refuse it from its head (pattern_reader.h) before the rest.
VEXILANT_API Refusal check_pattern_fit(const PatternFile& file, const PatternChoices& choices, int32_t n,
                                       bool box_known);

/// Places the cells on grid (allocated, its size and mirror mode as decide_pattern_grid chose them)
/// in place of the cells it had. Without choices.rule_given the file's rule (Golly's B3/S23 when it
/// names none) replaces the grid's, refused when it is no block-sum rule. With a position
/// (Vexilant's own files) the file's (0, 0) is the grid's centre, else the file's box is centred.
/// The cells must keep the eight symmetries unless choices.symmetrize; they must fit. Every warning
/// (a file's grid unlike this one) is appended to *warnings. A refusal (Unusable, its detail giving
/// cells in the file's own coordinates, its remedy the setting that would mend it) leaves the grid
/// all dead and its rule as it came.
VEXILANT_API Refusal place_pattern(const std::string& text, const PatternFile& file,
                                   const PatternChoices& choices, Grid* grid,
                                   std::vector<std::string>* warnings);

}  // namespace vexilant
