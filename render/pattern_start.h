// The renderer's start from a pattern file (--pattern): the file read, its grid taken, and its
// cells placed on the grid.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "engine/grid.h"
#include "engine/pattern_file.h"
#include "render/render_options.h"

struct PatternStart {
    std::string name;  // the file's name for messages ("standard input" for -)
    std::string text;  // its text, decompressed
    vexilant::PatternFile file;
};

// Reads options.pattern_path (- is standard input; gzip-compressed or not) and what it says.
// False with *error a sentence naming the file and the reason.
bool read_pattern_start(const RenderOptions& options, PatternStart* start, std::string* error);

// The grid the file is placed on, as every front end decides it (decide_pattern_grid): -s, else
// the file's own grid, else the default 127 or the smallest that holds the pattern; mirror mode
// from -m and -r's m, else a torus file's. Sets options->grid_size and the rule's mirror mode.
// False with *error (naming the file) for a grid no symmetric grid can be.
bool take_pattern_grid(const PatternStart& start, RenderOptions* options, std::string* error);

// The renderer's words for the setting that would mend a refusal: " (give a larger -s)", or ""
// for none.
std::string remedy_hint(vexilant::Remedy remedy);

// Places the cells on grid (allocated, all dead), as engine/pattern_placement.h says, with -r,
// -s and --symmetrize as the choices; its warnings go to stderr unless -q. False with *error a
// sentence naming the file.
bool place_pattern_start(const PatternStart& start, const RenderOptions& options, vexilant::Grid* grid,
                         std::string* error);

// The reading and the placement on a text already read, on grid as it is made (its size stands;
// its mirror mode is decided as take_pattern_grid decides it); name is the file's name for the
// messages.
bool start_from_pattern_text(const std::string& text, const std::string& name, const RenderOptions& options,
                             vexilant::Grid* grid, std::string* error);
