// The renderer's pattern start: reading the file, its grid into the options, the placement.
// SPDX-License-Identifier: MIT
#include "render/pattern_start.h"

#include <cstdio>
#include <vector>

#include "engine/octant_store.h"
#include "engine/pattern_placement.h"
#include "engine/pattern_reader.h"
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
    return read_text(path == "-" ? "standard input" : path, start, error);
}

std::string remedy_hint(Remedy remedy) {
    switch (remedy) {
        case Remedy::LargerSize:
            return " (give a larger -s)";
        case Remedy::GiveSize:
            return " (give the grid's size with -s)";
        case Remedy::GiveRule:
            return " (-r gives the rule to use instead)";
        case Remedy::Symmetrize:
            return " (--symmetrize joins the eight images)";
        case Remedy::None:
            break;
    }
    return {};
}

bool take_pattern_grid(const PatternStart& start, RenderOptions* options, std::string* error) {
    PatternGridRequest request;
    request.size = options->size_given ? options->grid_size : 0;
    request.mirror = options->rule.mirror ? MirrorChoice::On : MirrorChoice::Unset;
    PatternGridChoice choice;
    if (const Refusal r = decide_pattern_grid(start.file, request, &choice)) {
        *error = start.name + ": " + r.detail + remedy_hint(r.remedy);
        return false;
    }
    options->grid_size = choice.size;
    options->rule.mirror = choice.mirror;
    return true;
}

bool place_pattern_start(const PatternStart& start, const RenderOptions& options, Grid* grid, std::string* error) {
    PatternChoices choices;
    choices.rule_given = options.rule_given;
    choices.symmetrize = options.symmetrize;
    std::vector<std::string> warnings;
    if (const Refusal r = place_pattern(start.text, start.file, choices, grid, &warnings)) {
        *error = start.name + ": " + r.detail + remedy_hint(r.remedy);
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
    if (!read_text(name, &start, error)) return false;
    // The grid is made: its size stands, and its mirror mode is decided as for any pattern.
    RenderOptions sized = options;
    sized.size_given = true;
    sized.grid_size = grid->size();
    if (!take_pattern_grid(start, &sized, error)) return false;
    grid->set_mirror(sized.rule.mirror);
    return place_pattern_start(start, options, grid, error);
}
