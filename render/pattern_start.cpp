// The renderer's pattern start: reading the file, its grid into the options, the placement.
// SPDX-License-Identifier: MIT
#include "render/pattern_start.h"

#include <cstdio>
#include <vector>

#include "engine/octant_store.h"
#include "engine/pattern_placement.h"
#include "engine/pattern_reader.h"
#include "engine/quoted_text.h"
#include "engine/rle_writer.h"
#include "render/pattern_bytes.h"

using namespace vexilant;

namespace {

// Comments may go on for long; the cells of a grid need at most twice the text Vexilant writes.
constexpr int64_t COMMENT_ALLOWANCE = int64_t{64} << 20;

// What start->text says, the messages naming the file as name.
bool read_text(const std::string& name, PatternStart* start, std::string* error) {
    start->name = name;
    std::string reason;
    if (!read_pattern_file(start->text, &start->file, &reason)) {
        *error = name + ": " + reason;
        return false;
    }
    return true;
}

}  // namespace

bool read_pattern_start(const RenderOptions& options, PatternStart* start, std::string* error) {
    const int32_t largest = options.size_given ? options.grid_size : MAX_GRID_SIZE;
    const int64_t limit = 2 * rle_text_bound(largest) + COMMENT_ALLOWANCE;
    const std::string& path = options.pattern_path;
    if (!read_pattern_bytes(path, limit, &start->text, error)) return false;
    return read_text(path == "-" ? "standard input" : shown_name(path), start, error);
}

bool take_pattern_grid(const PatternStart& start, RenderOptions* options, std::string* error) {
    PatternGrid grid;
    if (!pattern_grid(start.file, options->size_given, &grid, error)) {
        *error = start.name + ": " + *error;
        return false;
    }
    if (grid.given) {
        options->grid_size = grid.size;
        if (grid.mirror) options->mirror = true;
    }
    return true;
}

bool place_pattern_start(const PatternStart& start, const RenderOptions& options, Grid* grid, std::string* error) {
    PatternChoices choices;
    choices.rule_given = options.rule_given;
    choices.size_given = options.size_given;
    choices.symmetrize = options.symmetrize;
    choices.rule_hint = "-r gives the rule to use instead";
    choices.size_hint = "give a larger -s";
    std::vector<std::string> warnings;
    if (!place_pattern(start.text, start.file, choices, grid, &warnings, error)) {
        *error = start.name + ": " + *error;
        return false;
    }
    if (!options.quiet)
        for (const std::string& warning : warnings)
            std::fprintf(stderr, "vexilant-render: warning: %s: %s\n", start.name.c_str(), warning.c_str());
    return true;
}

bool start_from_pattern_text(const std::string& text, const std::string& name, const RenderOptions& options,
                             Grid* grid, std::string* error) {
    PatternStart start;
    start.text = text;
    return read_text(name, &start, error) && place_pattern_start(start, options, grid, error);
}
