// The engine's face to JavaScript: C functions over a handle that holds one grid and its picture.
//
// Every call takes the handle it works on, so the page's grid view and the atlas worker's grid
// live side by side. The module has no threads: grids step with no pool, on the calling thread.
// Texts go out as pointers into memory the handle owns, valid until the next call on it.
// SPDX-License-Identifier: MIT
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/grid.h"
#include "engine/octant_store.h"
#include "engine/orbit.h"
#include "engine/pattern_placement.h"
#include "engine/pattern_reader.h"
#include "engine/rle_writer.h"
#include "engine/step_paths.h"
#include "render/render_options.h"

using namespace vexilant;

namespace {

struct WebGrid {
    Grid grid;
    Cycle cycle;                   // the last vx_find_cycle's answer
    std::vector<uint8_t> cells;    // N x N, top row first, one byte 0/1 per cell
    std::vector<uint32_t> pixels;  // N x N RGBA words, top row first: what a canvas's ImageData holds
    std::string text;              // the last message or RLE text handed out
};

// Keeps the reason for vx_text; 1, the refusal's return value.
int32_t refuse(WebGrid* w, const std::string& why) {
    w->text = why;
    return 1;
}

// Bit b of bits: block sum b gives a live cell.
void set_rule_bits(Grid* grid, int32_t bits) {
    for (int32_t b = 0; b < 10; ++b) grid->rule_table[b] = static_cast<uint8_t>((bits >> b) & 1);
}

int32_t rule_bits_of(const Grid& grid) {
    int32_t bits = 0;
    for (int32_t b = 0; b < 10; ++b) bits |= (grid.rule_table[b] & 1) << b;
    return bits;
}

// The grid's N x N cells, top row first, into w->cells.
void fill_cells(WebGrid* w) {
    const int32_t n = w->grid.grid_size;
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
    choices.size_given = true;
    choices.symmetrize = symmetrize != 0;
    choices.rule_hint = "\u201ckeep the current rule\u201d uses the page's rule instead";
    choices.size_hint = "choose a larger size";
    std::vector<std::string> warnings;
    std::string error;
    if (!place_pattern(pattern, file, choices, &w->grid, &warnings, &error)) return refuse(w, "the pattern: " + error);
    // The pattern's torus may have turned mirror mode on: the ghosts follow the flag.
    w->grid.set_mirror(w->grid.mirror_mode);
    w->text.clear();
    for (const std::string& warning : warnings) w->text += (w->text.empty() ? "" : "; ") + warning;
    return 0;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE WebGrid* vx_new() { return new WebGrid; }
EMSCRIPTEN_KEEPALIVE void vx_free(WebGrid* w) { delete w; }

// The last refusal's reason, or the text vx_rle_text made.
EMSCRIPTEN_KEEPALIVE const char* vx_text(WebGrid* w) { return w->text.c_str(); }

// An N x N grid at generation 0 under rule bits and mirror: the centre cell alone, or with seeded
// the renderer's random fill of seed hi * 2^32 + lo. 0 on success, else 1 with vx_text the reason
// (the grid is then empty).
EMSCRIPTEN_KEEPALIVE int32_t vx_start(WebGrid* w, int32_t size, int32_t bits, int32_t mirror, int32_t seeded,
                                      uint32_t seed_lo, uint32_t seed_hi) {
    std::string error;
    if (!w->grid.allocate(size, &error)) return refuse(w, error);
    set_rule_bits(&w->grid, bits);
    w->grid.set_mirror(mirror != 0);
    if (seeded)
        w->grid.randomize((static_cast<uint64_t>(seed_hi) << 32) | seed_lo);
    else
        w->grid.cur_cells[cell_index(0, 0)] = 1;
    return 0;
}

// Places a pattern (RLE, plaintext, Life 1.05/1.06, macrocell) on the allocated grid, all dead
// first (see place_read_pattern): 0 with vx_text the warnings, else 1 with vx_text the reason.
EMSCRIPTEN_KEEPALIVE int32_t vx_load_rle(WebGrid* w, const char* text, int32_t symmetrize, int32_t keep_rule) {
    if (w->grid.empty()) return refuse(w, "no grid");
    std::memset(w->grid.cur_cells, 0, static_cast<size_t>(octant_buffer_size(w->grid.grid_size)));
    const std::string pattern = text;
    PatternFile file;
    std::string error;
    if (!read_pattern_file(pattern, &file, &error)) return refuse(w, "the pattern: " + error);
    return place_read_pattern(w, pattern, file, symmetrize, keep_rule);
}

// A pattern pasted or dropped on the page, read once: a new grid at generation 0 under rule bits
// page_bits, on the grid the file names (":P255,255", a torus ":T40,40" as the mirror grid of 41)
// when its side is at most max_size, else page_size; mirror mode from the named grid's kind, else
// page_mirror. Then placed as vx_load_rle places it, with the same warnings and reasons (1 when
// the grid cannot be made, the grid then empty).
EMSCRIPTEN_KEEPALIVE int32_t vx_place_pattern(WebGrid* w, const char* text, int32_t symmetrize, int32_t keep_rule,
                                              int32_t page_size, int32_t page_bits, int32_t page_mirror,
                                              int32_t max_size) {
    const std::string pattern = text;
    PatternFile file;
    std::string read_error, error;
    const bool read = read_pattern_file(pattern, &file, &read_error);
    // A named grid no symmetric grid can be is left to the placing, which refuses it saying why.
    PatternGrid named;
    if (!read || !pattern_grid(file, false, &named, &error)) named.given = false;
    if (!w->grid.allocate(named.given && named.size <= max_size ? named.size : page_size, &error))
        return refuse(w, error);
    set_rule_bits(&w->grid, page_bits);
    w->grid.set_mirror(named.given ? named.mirror : page_mirror != 0);
    if (!read) return refuse(w, "the pattern: " + read_error);
    return place_read_pattern(w, pattern, file, symmetrize, keep_rule);
}

// Steps count generations; returns the generation reached.
EMSCRIPTEN_KEEPALIVE double vx_step(WebGrid* w, int32_t count) {
    if (!w->grid.empty() && count > 0) w->grid.step(static_cast<uint64_t>(count), nullptr);
    return static_cast<double>(w->grid.generation);
}

EMSCRIPTEN_KEEPALIVE double vx_generation(WebGrid* w) { return static_cast<double>(w->grid.generation); }
EMSCRIPTEN_KEEPALIVE double vx_population(WebGrid* w) {
    return w->grid.empty() ? 0 : static_cast<double>(w->grid.population());
}
EMSCRIPTEN_KEEPALIVE int32_t vx_size(WebGrid* w) { return w->grid.grid_size; }
EMSCRIPTEN_KEEPALIVE int32_t vx_mirror(WebGrid* w) { return w->grid.mirror_mode ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE int32_t vx_rule_bits(WebGrid* w) { return rule_bits_of(w->grid); }
EMSCRIPTEN_KEEPALIVE void vx_set_rule_bits(WebGrid* w, int32_t bits) { set_rule_bits(&w->grid, bits); }
EMSCRIPTEN_KEEPALIVE void vx_set_mirror(WebGrid* w, int32_t on) { w->grid.set_mirror(on != 0); }

// The rule from digits ("12359", "m" for mirror) or B/S text: its bits, or -1 with vx_text the
// reason and nothing changed.
EMSCRIPTEN_KEEPALIVE int32_t vx_parse_rule(WebGrid* w, const char* text) {
    Grid scratch;
    std::string error;
    if (!scratch.set_rule(text, &error)) return -refuse(w, error);
    w->text = scratch.mirror_mode ? "m" : "";
    return rule_bits_of(scratch);
}

// The viewer's cell edits: 0 invert, 1 the centre cell, 2 dual, 3 random fill of the seed.
EMSCRIPTEN_KEEPALIVE void vx_edit(WebGrid* w, int32_t kind, uint32_t seed_lo, uint32_t seed_hi) {
    if (w->grid.empty()) return;
    switch (kind) {
        case 0: w->grid.invert(); break;
        case 1: w->grid.invert_centre(); break;
        case 2: w->grid.dual(); break;
        case 3: w->grid.randomize((static_cast<uint64_t>(seed_hi) << 32) | seed_lo); break;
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
    const PatternFacts facts{w->grid.grid_size, w->grid.rule_table, w->grid.mirror_mode,
                             static_cast<double>(w->grid.generation)};
    w->text = rle_pattern_text(w->grid.cur_cells, facts);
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

// "simd128" in the SIMD module, "scalar" in the other: the step path that runs.
EMSCRIPTEN_KEEPALIVE const char* vx_step_path() { return step_path_name(chosen_step_path()); }

}  // extern "C"
