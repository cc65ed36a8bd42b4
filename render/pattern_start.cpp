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

// The largest grid the pattern may be placed on: the one -s gives, else the largest there is.
int32_t largest_grid(const RenderOptions& options) {
    return options.size_given ? options.grid_size : MAX_GRID_SIZE;
}

PatternChoices pattern_choices(const RenderOptions& options) {
    PatternChoices choices;
    choices.rule_given = options.rule_given;
    choices.symmetrize = options.symmetrize;
    return choices;
}

// What the options ask of the pattern's grid: -s, and mirror mode from -m or -r's m.
PatternGridRequest grid_request(const RenderOptions& options) {
    PatternGridRequest request;
    request.size = options.size_given ? options.grid_size : 0;
    request.mirror = options.rule.mirror ? MirrorChoice::On : MirrorChoice::Unset;
    return request;
}

// What start->text says, the messages naming the file as name.
bool read_text(const std::string& name, int32_t largest, PatternStart* start, std::string* error) {
    start->name = name;
    std::string reason;
    if (!read_pattern_file(start->text, &start->file, &reason, largest)) {
        *error = name + ": " + reason;
        return false;
    }
    return true;
}

// The refusals the start of the text decides already, made as the reading of the whole text,
// take_pattern_grid and place_pattern_start make them: a stream of gigabytes whose header names a
// rule no grid here runs is refused from its first lines.
HeadVerdict check_head(const RenderOptions& options, const std::string& name, const std::string& text,
                       std::string* error) {
    PatternFile file;
    PatternHead head;
    std::string reason;
    if (!read_pattern_head(text, largest_grid(options), &file, &head, &reason)) {
        *error = name + ": " + reason;
        return HeadVerdict::Refused;
    }
    if (head.rule_known) {
        PatternGridChoice grid;
        Refusal r = decide_pattern_grid(file, grid_request(options), &grid);
        if (!r) r = check_pattern_fit(file, pattern_choices(options), grid.size, head.box_known);
        if (r) {
            *error = name + ": " + r.detail + remedy_hint(r.remedy);
            return HeadVerdict::Refused;
        }
    }
    return head.settled ? HeadVerdict::Settled : HeadVerdict::More;
}

}  // namespace

bool read_pattern_start(const RenderOptions& options, PatternStart* start, std::string* error) {
    const int32_t largest = largest_grid(options);
    const int64_t limit = 2 * rle_text_bound(largest) + COMMENT_ALLOWANCE;
    const std::string& path = options.pattern_path;
    const std::string name = path == "-" ? "standard input" : shown_name(path);
    const PatternHeadCheck head = [&](const std::string& text, std::string* why) {
        return check_head(options, name, text, why);
    };
    if (!read_pattern_bytes(path, limit, &start->text, error, head)) return false;
    return read_text(name, largest, start, error);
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
    PatternGridChoice choice;
    if (const Refusal r = decide_pattern_grid(start.file, grid_request(*options), &choice)) {
        *error = start.name + ": " + r.detail + remedy_hint(r.remedy);
        return false;
    }
    options->grid_size = choice.size;
    options->rule.mirror = choice.mirror;
    return true;
}

bool place_pattern_start(const PatternStart& start, const RenderOptions& options, Grid* grid,
                         std::string* error) {
    std::vector<std::string> warnings;
    if (const Refusal r = place_pattern(start.text, start.file, pattern_choices(options), grid, &warnings)) {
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
    if (!read_text(name, largest_grid(options), &start, error)) return false;
    // The grid is made: its size stands, and its mirror mode is decided as for any pattern.
    RenderOptions sized = options;
    sized.size_given = true;
    sized.grid_size = grid->size();
    if (!take_pattern_grid(start, &sized, error)) return false;
    grid->set_mirror(sized.rule.mirror);
    return place_pattern_start(start, options, grid, error);
}
