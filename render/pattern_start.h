// The renderer's start from a Golly RLE pattern (--pattern), placed centred on the grid.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "engine/grid.h"
#include "render/render_options.h"

// Reads options.pattern_path into grid's current cells (allocated, all 0), using its next buffer
// as scratch and leaving it all 0. Without -r the file's rule, when it has one, replaces the grid's
// rule table (a B/S rule that is no block-sum rule is refused, saying why) and its
// torus turns mirror mode on. The pattern must keep the eight symmetries of the square about the
// centre, or with options.symmetrize it becomes the union of its eight images; it must fit the
// grid. False with *error a sentence naming the file and the reason.
bool start_from_pattern(const RenderOptions& options, vexilant::Grid* grid, std::string* error);

// The same from the text of a pattern file; name is the file's name for the messages.
bool start_from_pattern_text(const std::string& text, const std::string& name, const RenderOptions& options,
                             vexilant::Grid* grid, std::string* error);
