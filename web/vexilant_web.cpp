// The engine's face to JavaScript: C functions over a handle that holds one grid and its picture.
//
// Every call takes the handle it works on, so the page's grid view and the atlas worker's grid
// live side by side. The module has no threads: grids step with no pool, on the calling thread.
// Texts go out as pointers into memory the handle owns, valid until the next call on it.
// SPDX-License-Identifier: MIT
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/census.h"
#include "engine/grid.h"
#include "engine/orbit.h"
#include "engine/pattern_placement.h"
#include "engine/pattern_reader.h"
#include "engine/refusal.h"
#include "engine/rle_writer.h"
#include "engine/rule_notation.h"
#include "engine/step_paths.h"
#include "engine/user_values.h"

using namespace vexilant;

namespace {

struct WebGrid {
    Grid grid;
    CycleSearch search;            // the cycle search the page advances between frames
    Cycle cycle;                   // the last vx_find_cycle's answer
    std::vector<uint8_t> cells;    // N x N, top row first, one byte 0/1 per cell
    std::vector<uint32_t> pixels;  // N x N RGBA words, top row first: what a canvas's ImageData holds
    std::string text;              // the last message or RLE text handed out
};

// A text as a JSON string: quotes, backslashes and control bytes escaped.
std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

const char* remedy_name(Remedy remedy) {
    switch (remedy) {
        case Remedy::LargerSize:
            return "larger size";
        case Remedy::GiveSize:
            return "size";
        case Remedy::GiveRule:
            return "rule";
        case Remedy::Symmetrize:
            return "symmetrize";
        case Remedy::None:
            break;
    }
    return "";
}

// Keeps the refusal as JSON for vx_text, which the page words in its own terms; 1, the refusal's
// return value.
int32_t refuse(WebGrid* w, const Refusal& r) {
    w->text = "{\"fault\": " + json_string(fault_name(r.fault)) + ", \"value\": " + json_string(r.value) +
              ", \"low\": " + std::to_string(r.low) + ", \"high\": " + std::to_string(r.high) +
              ", \"forms\": " + json_string(r.forms) + ", \"detail\": " + json_string(r.detail) +
              ", \"remedy\": " + json_string(remedy_name(r.remedy)) + "}";
    return 1;
}

// A refusal with only a reason: memory short, or a pattern file that cannot be read.
int32_t refuse(WebGrid* w, const std::string& why) {
    Refusal r;
    r.fault = Fault::Unusable;
    r.detail = why;
    return refuse(w, r);
}

// Bit b of bits: block sum b gives a live cell.
void set_rule_bits(Grid* grid, int32_t bits) { grid->set_rule_entries(static_cast<uint16_t>(bits & 1023)); }

int32_t rule_bits_of(const Grid& grid) { return rule_entries(grid.rule()); }

// The page's mirror setting: 0 none (the rule's m decides), 1 off, 2 on.
MirrorChoice mirror_choice_of(int32_t setting) {
    return setting == 2 ? MirrorChoice::On : setting == 1 ? MirrorChoice::Off : MirrorChoice::Unset;
}

// The grid's N x N cells, top row first, into w->cells.
void fill_cells(WebGrid* w) {
    const int32_t n = w->grid.size();
    w->cells.resize(static_cast<size_t>(n) * n);
    w->grid.cells_top_down(w->cells.data(), nullptr);
}

// Places the file read from pattern on w's allocated grid, all dead, as the renderer's --pattern
// does at the grid's size: its rule and torus unless keep_rule, its generation count going on. 0
// with vx_text the warnings ("" for none), else 1 with vx_text the reason and every cell dead.
int32_t place_read_pattern(WebGrid* w, const std::string& pattern, const PatternFile& file, int32_t symmetrize,
                           int32_t keep_rule) {
    PatternChoices choices;
    choices.rule_given = keep_rule != 0;
    choices.symmetrize = symmetrize != 0;
    std::vector<std::string> warnings;
    if (const Refusal r = place_pattern(pattern, file, choices, &w->grid, &warnings)) return refuse(w, r);
    w->text.clear();
    for (const std::string& warning : warnings) w->text += (w->text.empty() ? "" : "; ") + warning;
    return 0;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE WebGrid* vx_new() { return new WebGrid; }
EMSCRIPTEN_KEEPALIVE void vx_free(WebGrid* w) { delete w; }

// The last refusal (as JSON: fault, value, low, high, forms, detail, remedy), the warnings of a
// placed pattern, or the text vx_rle_text made.
EMSCRIPTEN_KEEPALIVE const char* vx_text(WebGrid* w) { return w->text.c_str(); }

// The size of a text ("127"; an even size is the next odd one), 1 to largest: the size, or 0 with
// the refusal at vx_text.
EMSCRIPTEN_KEEPALIVE int32_t vx_read_size(WebGrid* w, const char* text, int32_t largest) {
    int32_t size = 0;
    if (const Refusal r = read_grid_size(text, &size, largest)) {
        refuse(w, r);
        return 0;
    }
    return size;
}

// A rule text (digits with m, or B/S) beside the page's mirror setting (0 none, 1 off, 2 on): its
// bits, plus 1024 when mirror mode is on, or -1 with the refusal at vx_text.
EMSCRIPTEN_KEEPALIVE int32_t vx_read_rule(WebGrid* w, const char* text, int32_t mirror) {
    RuleChoice rule;
    if (const Refusal r = read_rule(text, mirror_choice_of(mirror), &rule)) return -refuse(w, r);
    return rule.entries | (rule.mirror ? 1024 : 0);
}

// A count of generations: the count (exact to 2^53), or -1 with the refusal at vx_text.
EMSCRIPTEN_KEEPALIVE double vx_read_generations(WebGrid* w, const char* text) {
    uint64_t count = 0;
    if (const Refusal r = read_generations(text, &count)) return -refuse(w, r);
    return static_cast<double>(count);
}

// 1 when the text is a seed, else 0 with the refusal at vx_text.
EMSCRIPTEN_KEEPALIVE int32_t vx_read_seed(WebGrid* w, const char* text) {
    uint64_t seed = 0;
    if (const Refusal r = read_seed(text, &seed)) {
        refuse(w, r);
        return 0;
    }
    return 1;
}

// The cycle search's limit for an N x N grid, the same in every front end.
EMSCRIPTEN_KEEPALIVE double vx_default_cycle_limit(int32_t size) {
    return static_cast<double>(default_cycle_limit(size));
}

// An N x N grid at generation 0 under rule bits and mirror: the centre cell alone, or, with a
// seed text, the renderer's random fill of that seed. 0 on success, else 1 with the refusal at
// vx_text (the grid is then empty).
EMSCRIPTEN_KEEPALIVE int32_t vx_start(WebGrid* w, int32_t size, int32_t bits, int32_t mirror, const char* seed_text) {
    uint64_t seed = 0;
    if (seed_text != nullptr)
        if (const Refusal r = read_seed(seed_text, &seed)) return refuse(w, r);
    std::string error;
    if (!w->grid.allocate(size, &error)) return refuse(w, error);
    set_rule_bits(&w->grid, bits);
    w->grid.set_mirror(mirror != 0);
    if (seed_text != nullptr)
        w->grid.randomize(seed);
    else
        w->grid.invert_centre();
    return 0;
}

// Places a pattern (RLE, plaintext, Life 1.05/1.06, macrocell) on the allocated grid, all dead
// first (see place_read_pattern): 0 with vx_text the warnings, else 1 with vx_text the reason.
EMSCRIPTEN_KEEPALIVE int32_t vx_load_rle(WebGrid* w, const char* text, int32_t symmetrize, int32_t keep_rule) {
    if (w->grid.empty()) return refuse(w, "no grid");
    w->grid.clear();
    const std::string pattern = text;
    PatternFile file;
    std::string error;
    if (!read_pattern_file(pattern, &file, &error)) return refuse(w, error);
    return place_read_pattern(w, pattern, file, symmetrize, keep_rule);
}

// A pattern pasted or dropped on the page, read once: a new grid at generation 0 under rule bits
// page_bits, on the grid decide_pattern_grid chooses as for every front end (the file's own grid,
// else the page's size, or the smallest that holds the pattern, up to largest; a torus file's
// mirror mode, else the page's), then placed as vx_load_rle places it, with the same warnings and
// refusals (1 with the refusal at vx_text; the grid is then empty or all dead).
EMSCRIPTEN_KEEPALIVE int32_t vx_place_pattern(WebGrid* w, const char* text, int32_t symmetrize, int32_t keep_rule,
                                              int32_t page_size, int32_t page_bits, int32_t page_mirror,
                                              int32_t largest) {
    const std::string pattern = text;
    PatternFile file;
    std::string error;
    w->grid.release();
    if (!read_pattern_file(pattern, &file, &error)) return refuse(w, error);
    PatternGridRequest request;
    request.default_size = page_size;
    request.default_mirror = page_mirror != 0;
    request.largest = largest;
    PatternGridChoice choice;
    if (const Refusal r = decide_pattern_grid(file, request, &choice)) return refuse(w, r);
    if (!w->grid.allocate(choice.size, &error)) return refuse(w, error);
    set_rule_bits(&w->grid, page_bits);
    w->grid.set_mirror(choice.mirror);
    return place_read_pattern(w, pattern, file, symmetrize, keep_rule);
}

// Steps count generations; returns the generation reached.
EMSCRIPTEN_KEEPALIVE double vx_step(WebGrid* w, int32_t count) {
    if (!w->grid.empty() && count > 0) w->grid.step(static_cast<uint64_t>(count), nullptr);
    return static_cast<double>(w->grid.generation());
}

EMSCRIPTEN_KEEPALIVE double vx_generation(WebGrid* w) { return static_cast<double>(w->grid.generation()); }
EMSCRIPTEN_KEEPALIVE double vx_population(WebGrid* w) {
    return w->grid.empty() ? 0 : static_cast<double>(w->grid.population());
}
EMSCRIPTEN_KEEPALIVE int32_t vx_size(WebGrid* w) { return w->grid.size(); }
EMSCRIPTEN_KEEPALIVE int32_t vx_mirror(WebGrid* w) { return w->grid.mirror() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE int32_t vx_rule_bits(WebGrid* w) { return rule_bits_of(w->grid); }
EMSCRIPTEN_KEEPALIVE void vx_set_rule_bits(WebGrid* w, int32_t bits) { set_rule_bits(&w->grid, bits); }

// The grid's rule as the engine writes it: its digits ("12359", "" for none), or with bs Golly's
// B/S notation ("B1235/S01248"); valid until the next call on w.
EMSCRIPTEN_KEEPALIVE const char* vx_rule_text(WebGrid* w, int32_t bs) {
    w->text = bs ? rule_to_bs(w->grid.rule()) : rule_digits(w->grid.rule());
    return w->text.c_str();
}
EMSCRIPTEN_KEEPALIVE void vx_set_mirror(WebGrid* w, int32_t on) { w->grid.set_mirror(on != 0); }

// The viewer's cell edits: 0 invert, 1 the centre cell, 2 dual.
EMSCRIPTEN_KEEPALIVE void vx_edit(WebGrid* w, int32_t kind) {
    if (w->grid.empty()) return;
    switch (kind) {
        case 0: w->grid.invert(); break;
        case 1: w->grid.invert_centre(); break;
        case 2: w->grid.dual(); break;
        default: break;
    }
}

// The N x N cells, top row first, 0/1 per byte; valid until the next call on w.
EMSCRIPTEN_KEEPALIVE const uint8_t* vx_cells(WebGrid* w) {
    if (w->grid.empty()) return nullptr;
    fill_cells(w);
    return w->cells.data();
}

// The N x N cells as canvas pixels, top row first: opaque black (dead) and white (live) RGBA
// words in little-endian byte order; valid until the next call on w.
EMSCRIPTEN_KEEPALIVE const uint32_t* vx_pixels(WebGrid* w) {
    if (w->grid.empty()) return nullptr;
    fill_cells(w);
    w->pixels.resize(w->cells.size());
    // A live byte is 1: 0 - 1 is all ones, white; the alpha byte is set for both.
    for (size_t i = 0; i < w->cells.size(); ++i) w->pixels[i] = 0xFF000000u | (0u - w->cells[i]);
    return w->pixels.data();
}

// The cells as the renderer's -o x.rle writes them; the text stays at vx_text.
EMSCRIPTEN_KEEPALIVE const char* vx_rle_text(WebGrid* w) {
    if (w->grid.empty()) return "";
    w->text = rle_pattern_text(w->grid, w->grid.generation());
    return w->text.c_str();
}

// The exact cycle of the orbit from the grid as it is (its generation 0), within limit generations:
// 1 when found, with vx_cycle_preperiod and vx_cycle_period its numbers, else 0. The grid stays.
EMSCRIPTEN_KEEPALIVE int32_t vx_find_cycle(WebGrid* w, double limit) {
    w->cycle = find_cycle(w->grid, limit > 0 ? static_cast<uint64_t>(limit) : 0);
    return w->cycle.found ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE double vx_cycle_preperiod(WebGrid* w) { return static_cast<double>(w->cycle.preperiod); }
EMSCRIPTEN_KEEPALIVE double vx_cycle_period(WebGrid* w) { return static_cast<double>(w->cycle.period); }

// Begins the cycle search of the orbit from the grid as it is (its generation 0) for every cycle
// with preperiod + period <= limit; the page advances it between frames. 0 when memory is short.
EMSCRIPTEN_KEEPALIVE int32_t vx_cycle_begin(WebGrid* w, double limit) {
    return w->search.begin(w->grid, limit > 0 ? static_cast<uint64_t>(limit) : 1) ? 1 : 0;
}

// Runs the search on by about `steps` generations: 1 once it has ended (vx_cycle_found says how),
// 0 while it goes on.
EMSCRIPTEN_KEEPALIVE int32_t vx_cycle_advance(WebGrid* w, double steps) {
    const bool ended = w->search.advance(steps > 0 ? static_cast<uint64_t>(steps) : 0);
    if (ended) w->cycle = w->search.cycle();
    return ended ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int32_t vx_cycle_found(WebGrid* w) { return w->cycle.found ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE double vx_cycle_searched(WebGrid* w) { return static_cast<double>(w->search.cycle().searched); }

// The census table's columns and classes, as JSON: {"columns": [{"name", "type", "nullable",
// "key"}, ...], "classes": [...]}, the same table the renderer and the module write.
EMSCRIPTEN_KEEPALIVE const char* vx_census_schema(WebGrid* w) {
    std::string columns, classes;
    for (const CensusColumn& column : CENSUS_COLUMNS) {
        const char* type = column.type == CensusType::Text ? "text" : column.type == CensusType::Flag ? "flag" : "integer";
        columns += std::string(columns.empty() ? "" : ", ") + "{\"name\": " + json_string(column.name) +
                   ", \"type\": \"" + type + "\", \"nullable\": " + (column.nullable ? "true" : "false") +
                   ", \"key\": " + (column.key ? "true" : "false") + "}";
    }
    for (int k = 0; k < ORBIT_CLASS_COUNT; ++k)
        classes += std::string(classes.empty() ? "" : ", ") + json_string(orbit_class_name(static_cast<OrbitClass>(k)));
    w->text = "{\"columns\": [" + columns + "], \"classes\": [" + classes + "]}";
    return w->text.c_str();
}

// "simd128" in the SIMD module, "scalar" in the other: the step path that runs.
EMSCRIPTEN_KEEPALIVE const char* vx_step_path() { return step_path_name(chosen_step_path()); }

}  // extern "C"
