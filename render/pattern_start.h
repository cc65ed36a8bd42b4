// The renderer's start from a Golly RLE pattern (--pattern), placed centred on the grid.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "render/render_options.h"

// Reads options.pattern_path into app.cur_cells (allocated for app.grid_size, all 0), using
// app.next_cells as scratch and leaving it all 0. Without -r the file's rule, when it has one,
// replaces app.rule_table (a B/S rule that is no block-sum rule is refused, saying why) and its
// torus turns mirror mode on. The pattern must keep the eight symmetries of the square about the
// centre, or with options.symmetrize it becomes the union of its eight images; it must fit the
// grid. False with *error a sentence naming the file and the reason.
bool start_from_pattern(const RenderOptions& options, std::string* error);

// The same from the text of a pattern file; name is the file's name for the messages.
bool start_from_pattern_text(const std::string& text, const std::string& name, const RenderOptions& options,
                             std::string* error);
