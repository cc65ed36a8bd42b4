// The engine's face to JavaScript: C functions over a handle that holds one grid and its picture.
//
// Every call takes the handle it works on, so the page's grid view and the atlas worker's grid
// live side by side. The module has no threads: grids step with no pool, on the calling thread.
// Texts go out as pointers into memory the handle owns, valid until the next call on it.
//
// Besides the cells a handle keeps the page's look (a palette, and trails: each stored cell's age
// or the generations since it died, counted as the grid steps) and a bounded history of the
// generations before the one on show, so the page can step back.
// SPDX-License-Identifier: MIT
#include <emscripten/emscripten.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/census.h"
#include "engine/grid.h"
#include "engine/octant_store.h"
#include "engine/orbit.h"
#include "engine/packed_step.h"
#include "engine/packed_store.h"
#include "engine/pattern_placement.h"
#include "engine/pattern_reader.h"
#include "engine/refusal.h"
#include "engine/rle_writer.h"
#include "engine/rule_notation.h"
#include "engine/user_values.h"
#include "output/gif_file.h"
#include "output/picture_text.h"

using namespace vexilant;

namespace {

// Trail levels after the dead and the live colour: a palette has 2 + TRAIL_LEVELS entries.
constexpr int32_t TRAIL_LEVELS = 8;
enum Trails : int32_t { NoTrails = 0, AgeTrails = 1, DeathTrails = 2 };

// The most memory the history of one grid may take.
constexpr int64_t HISTORY_BYTES = 48 << 20;

// A generation kept for stepping back: the grid and its trail counters.
struct Snapshot {
    Grid grid;
    std::vector<uint8_t> trail;
};

struct WebGrid {
    Grid grid;
    CycleSearch search;            // the cycle search the page advances between frames
    Cycle cycle;                   // the last vx_find_cycle's answer
    std::vector<uint8_t> cells;    // N x N, top row first, one byte 0/1 per cell
    std::vector<uint32_t> pixels;  // N x N RGBA words, top row first: what a canvas's ImageData holds
    std::vector<uint8_t> indexes;  // N x N palette indexes, top row first
    std::vector<uint8_t> bytes;    // the last file made (a GIF)
    std::string text;              // the last message or RLE text handed out
    // The look: RgbValue colours (0 dead, 1 live, 2 .. the trail levels) and the kind of trails.
    std::vector<uint32_t> palette = {0x000000, 0xFFFFFF};
    int32_t trails = NoTrails;
    // Per stored position (cell_index): with age trails a live cell's age (1 the generation it was
    // born), 0 when dead; with death trails 1 for a live cell, 0 for one never live (or erased), and
    // 2 + g for one that died g generations ago. Capped at 255. Empty without trails.
    std::vector<uint8_t> trail;
    std::deque<Snapshot> history;  // the generations before the one on show, the latest last
    int32_t history_wanted = 0;    // the most generations the page asks to keep
    std::string notes;             // the placed pattern's name and comments, as JSON (pattern_notes)
    OrbitGrowth growth;            // a growth to a far generation, advanced between frames
    bool growing = false;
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

// The stored position of column, row of the N x N grid: its index in an octant buffer.
int32_t stored_index(int32_t h, int32_t column, int32_t row) {
    const int32_t dx = column > h ? column - h : h - column;
    const int32_t dy = row > h ? row - h : h - row;
    return dx <= dy ? cell_index(dx, dy) : cell_index(dy, dx);
}

// The trail counters of the cells as they are, as if every live cell was just born.
void reset_trails(WebGrid* w) {
    if (w->trails == NoTrails || w->grid.empty()) {
        w->trail.clear();
        return;
    }
    const int32_t h = w->grid.size() / 2;
    w->trail.assign(static_cast<size_t>(octant_buffer_size(w->grid.size())), 0);
    for (int32_t y = 0; y <= h; ++y)
        for (int32_t x = 0; x <= y; ++x) w->trail[cell_index(x, y)] = w->grid.cell(x, y);
}

// The counters after one more generation (see WebGrid::trail).
void advance_trails(WebGrid* w) {
    const int32_t h = w->grid.size() / 2;
    const bool age = w->trails == AgeTrails;
    for (int32_t y = 0; y <= h; ++y)
        for (int32_t x = 0; x <= y; ++x) {
            uint8_t& t = w->trail[cell_index(x, y)];
            const bool live = w->grid.cell(x, y) != 0;
            if (age)
                t = live ? static_cast<uint8_t>(std::min(t + 1, 255)) : 0;
            else
                t = live ? 1 : t == 0 ? 0 : static_cast<uint8_t>(std::min(t + 1, 255));
        }
}

// The palette index of a cell: 0 dead, 1 live, or a trail level. Age trails: a cell born this
// generation is live's colour, one of age 2 to 3 the first level, 4 to 7 the second and so on
// (each level twice as old), the last from 128 on; death trails: the level of the generations
// since it died, 0 to TRAIL_LEVELS - 1, then dead's colour.
uint8_t palette_index(int32_t trails, uint8_t live, uint8_t t) {
    if (trails == AgeTrails) {
        if (!live) return 0;
        int32_t level = 0;
        while (level < TRAIL_LEVELS - 1 && (t >> (level + 1)) != 0) ++level;
        return static_cast<uint8_t>(1 + level);
    }
    if (trails == DeathTrails && !live && t >= 2 && t - 2 < TRAIL_LEVELS)
        return static_cast<uint8_t>(2 + (t - 2));
    return live;
}

// w->indexes: the palette index of every cell, N x N, top row first.
void fill_indexes(WebGrid* w) {
    fill_cells(w);
    const int32_t n = w->grid.size(), h = n / 2;
    w->indexes.resize(w->cells.size());
    for (int32_t row = 0; row < n; ++row)
        for (int32_t column = 0; column < n; ++column) {
            const size_t i = static_cast<size_t>(row) * n + column;
            const uint8_t t = w->trail.empty() ? 0 : w->trail[stored_index(h, column, row)];
            w->indexes[i] = palette_index(w->trails, w->cells[i], t);
        }
}

// How many generations the history keeps for this grid: what the page asks, within HISTORY_BYTES.
size_t history_limit(const WebGrid* w) {
    // A snapshot is a grid (two packed buffers) and, with trails, a byte a stored position.
    const int64_t each =
        2 * packed_buffer_bytes(w->grid.size()) + (w->trail.empty() ? 0 : octant_buffer_size(w->grid.size()));
    return static_cast<size_t>(
        std::max<int64_t>(0, std::min<int64_t>(w->history_wanted, HISTORY_BYTES / each)));
}

// A new start: no history, the trails counted from the cells.
void new_start(WebGrid* w) {
    w->history.clear();
    reset_trails(w);
}

// One generation, keeping the one before in the history when keep.
void step_once(WebGrid* w, bool keep) {
    if (keep) {
        const size_t limit = history_limit(w);
        if (limit > 0) {
            while (w->history.size() >= limit) w->history.pop_front();
            w->history.push_back(Snapshot{w->grid, w->trail});
        }
    }
    w->grid.step(nullptr);
    if (!w->trail.empty()) advance_trails(w);
}

// The picture's notes, as the renderer writes them into a PNG: Software, Rule, Generations,
// Size and Mirror (generations the text given).
std::string picture_notes(const Grid& grid, const std::string& generations) {
    const PictureText text = picture_text(grid.rule(), grid.generation(), grid.size(), grid.mirror());
    return "{\"Software\": " + json_string(text.software) + ", \"Rule\": " + json_string(text.rule) +
           ", \"Generations\": " + json_string(generations) + ", \"Size\": " + json_string(text.size) +
           ", \"Mirror\": " + json_string(text.mirror) + "}";
}

// A pattern text's name and comments, as Golly shows them: the leading comment lines (RLE and
// macrocell "#N" and "#C", "#c", "#O"; plaintext "!Name:" and "!"; Life 1.05 "#D"), the
// program's own "#CXRLE" left out. At most MAX_NOTE_LINES lines of MAX_NOTE_CHARS bytes.
constexpr size_t MAX_NOTE_LINES = 60, MAX_NOTE_CHARS = 400;
std::string pattern_notes(const std::string& text, PatternFormat format) {
    std::string name, comments;
    size_t count = 0, at = 0;
    bool first = true;
    while (at < text.size() && count < MAX_NOTE_LINES) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, std::min(end - at, MAX_NOTE_CHARS + 3));
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool header = first && (line.rfind("[M2]", 0) == 0 || line.rfind("#Life", 0) == 0);
        first = false;
        if (header) continue;
        const char lead = format == PatternFormat::Plaintext ? '!' : '#';
        if (line.empty() || line[0] != lead) break;
        std::string note;
        if (format == PatternFormat::Plaintext) {
            if (line.rfind("!Name:", 0) == 0)
                name = line.substr(6);
            else
                note = line.substr(1);
        } else if (line.size() >= 2) {
            const char kind = line[1];
            if (line.rfind("#CXRLE", 0) == 0) continue;
            if (kind == 'N' && format != PatternFormat::Life105)
                name = line.substr(2);
            else if (kind == 'C' || kind == 'c' || (kind == 'D' && format == PatternFormat::Life105))
                note = line.substr(2);
            else if (kind == 'O')
                note = "by" + line.substr(2);
            else
                continue;
        }
        const size_t lead_space = note.find_first_not_of(' ');
        note = lead_space == std::string::npos ? "" : note.substr(lead_space, MAX_NOTE_CHARS);
        if (!note.empty()) comments += std::string(comments.empty() ? "" : ", ") + json_string(note);
        ++count;
    }
    const size_t name_start = name.find_first_not_of(' ');
    name = name_start == std::string::npos ? "" : name.substr(name_start, MAX_NOTE_CHARS);
    return "{\"name\": " + json_string(name) + ", \"comments\": [" + comments + "]}";
}

// Places the file read from pattern on w's allocated grid, all dead, as the renderer's --pattern
// does at the grid's size: its rule and torus unless keep_rule, its generation count going on. 0
// with vx_text the warnings ("" for none), else 1 with vx_text the reason and every cell dead.
int32_t place_read_pattern(WebGrid* w, const std::string& pattern, const PatternFile& file,
                           int32_t symmetrize, int32_t keep_rule) {
    PatternChoices choices;
    choices.rule_given = keep_rule != 0;
    choices.symmetrize = symmetrize != 0;
    std::vector<std::string> warnings;
    w->notes = pattern_notes(pattern, file.format);
    if (const Refusal r = place_pattern(pattern, file, choices, &w->grid, &warnings)) return refuse(w, r);
    new_start(w);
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
EMSCRIPTEN_KEEPALIVE int32_t vx_start(WebGrid* w, int32_t size, int32_t bits, int32_t mirror,
                                      const char* seed_text) {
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
    w->notes.clear();
    new_start(w);
    return 0;
}

// Places a pattern (RLE, plaintext, Life 1.05/1.06, macrocell) on the allocated grid, all dead
// first (see place_read_pattern): 0 with vx_text the warnings, else 1 with vx_text the reason.
EMSCRIPTEN_KEEPALIVE int32_t vx_load_rle(WebGrid* w, const char* text, int32_t symmetrize,
                                         int32_t keep_rule) {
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
EMSCRIPTEN_KEEPALIVE int32_t vx_place_pattern(WebGrid* w, const char* text, int32_t symmetrize,
                                              int32_t keep_rule, int32_t page_size, int32_t page_bits,
                                              int32_t page_mirror, int32_t largest) {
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

// Steps count generations, keeping the last of those before the new one in the history and
// counting the trails; returns the generation reached.
EMSCRIPTEN_KEEPALIVE double vx_step(WebGrid* w, int32_t count) {
    if (w->grid.empty() || count <= 0) return static_cast<double>(w->grid.generation());
    const int32_t kept = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(count), history_limit(w)));
    if (w->trail.empty())
        w->grid.step(static_cast<uint64_t>(count - kept), nullptr);
    else
        for (int32_t i = 0; i < count - kept; ++i) step_once(w, false);
    for (int32_t i = 0; i < kept; ++i) step_once(w, true);
    return static_cast<double>(w->grid.generation());
}

// Keeps up to count generations for stepping back (fewer when a grid's history would pass its
// memory bound); the history so far is cut to that.
EMSCRIPTEN_KEEPALIVE void vx_set_history(WebGrid* w, int32_t count) {
    w->history_wanted = std::max(0, count);
    while (w->history.size() > history_limit(w)) w->history.pop_front();
}

// Generations the history holds: how far back the page can step.
EMSCRIPTEN_KEEPALIVE int32_t vx_history(WebGrid* w) { return static_cast<int32_t>(w->history.size()); }

// Back to the generation before, from the history: 1, or 0 when it holds none.
EMSCRIPTEN_KEEPALIVE int32_t vx_back(WebGrid* w) {
    if (w->history.empty()) return 0;
    Snapshot& last = w->history.back();
    w->grid = std::move(last.grid);
    w->trail = std::move(last.trail);
    w->history.pop_back();
    return 1;
}

// The look: count RgbValue colours, 2 to 256 (0 dead, 1 live, then the trail levels; at least
// 2 + TRAIL_LEVELS for trails), and trails 0 none, 1 age, 2 death. A change of trails counts them
// anew from the cells.
EMSCRIPTEN_KEEPALIVE void vx_set_look(WebGrid* w, const uint32_t* colors, int32_t count, int32_t trails) {
    if (count < 2 || count > 256) return;
    w->palette.assign(colors, colors + count);
    if (count < 2 + TRAIL_LEVELS) trails = NoTrails;
    if (trails != w->trails) {
        w->trails = trails == AgeTrails || trails == DeathTrails ? trails : NoTrails;
        w->history.clear();
        reset_trails(w);
    }
}

// Sets the cell at column, row of the N x N grid (row 0 at the top) to value (0 or 1), and so its
// eight mirror images: the grid keeps its symmetry. Its trail starts anew.
EMSCRIPTEN_KEEPALIVE void vx_set_cell(WebGrid* w, int32_t column, int32_t row, int32_t value) {
    const int32_t n = w->grid.size(), h = n / 2;
    if (w->grid.empty() || column < 0 || row < 0 || column >= n || row >= n) return;
    const int32_t dx = column > h ? column - h : h - column;
    const int32_t dy = row > h ? row - h : h - row;
    w->grid.set_cell(std::min(dx, dy), std::max(dx, dy), value != 0 ? 1 : 0);
    if (!w->trail.empty()) w->trail[stored_index(h, column, row)] = value != 0 ? 1 : 0;
}

// The placed pattern's name and comments as JSON: {"name": "", "comments": [...]}, texts to show
// as they are.
EMSCRIPTEN_KEEPALIVE const char* vx_pattern_notes(WebGrid* w) {
    w->text = w->notes.empty() ? "{\"name\": \"\", \"comments\": []}" : w->notes;
    return w->text.c_str();
}

// The picture's notes as JSON ({"Software", "Rule", "Generations", "Size", "Mirror"}), the
// renderer's PNG text of the grid on show.
EMSCRIPTEN_KEEPALIVE const char* vx_picture_notes(WebGrid* w) {
    w->text = picture_notes(w->grid, std::to_string(w->grid.generation()));
    return w->text.c_str();
}

// The palette index of every cell (see palette_index), N x N, top row first; valid until the next
// call on w.
EMSCRIPTEN_KEEPALIVE const uint8_t* vx_indexes(WebGrid* w) {
    if (w->grid.empty()) return nullptr;
    fill_indexes(w);
    return w->indexes.data();
}

// Bytes of the last file made (vx_gif).
EMSCRIPTEN_KEEPALIVE double vx_bytes_length(WebGrid* w) { return static_cast<double>(w->bytes.size()); }

// An animated GIF of the grid on show and the `generations` after it, every cell scale x scale
// pixels, delay_ms a frame, in the look's colours: the renderer's GIF of the same start (the same
// frames, changed rectangles and delays), with the picture's notes in a comment. The grid on show
// is not changed. The bytes (vx_bytes_length of them), or null with the reason at vx_text.
EMSCRIPTEN_KEEPALIVE const uint8_t* vx_gif(WebGrid* w, int32_t generations, int32_t scale, int32_t delay_ms) {
    w->bytes.clear();
    const int64_t side = static_cast<int64_t>(w->grid.size()) * std::max(1, scale);
    std::string refused;
    if (w->grid.empty())
        refused = "no grid";
    else if (generations < 0)
        refused = "the animation needs a count of generations from 0";
    else if (scale < 1 || side > GIF_MAX_SIDE)
        refused = "a GIF is at most " + std::to_string(GIF_MAX_SIDE) + " pixels across";
    if (!refused.empty()) {
        refuse(w, refused);
        return nullptr;
    }
    // A copy steps, so the grid on show, its trails and its history stay as they are.
    WebGrid copy;
    copy.grid = w->grid;
    copy.trails = w->trails;
    copy.trail = w->trail;
    copy.palette = w->palette;
    if (copy.grid.empty()) {
        refuse(w, "there is not enough memory for the animation");
        return nullptr;
    }
    // A palette of a power of two entries, as GIF stores it; the two colours alone without trails.
    std::vector<uint32_t> colors(copy.palette.begin(),
                                 copy.palette.begin() + (w->trails == NoTrails ? 2 : copy.palette.size()));
    size_t entries = 2;
    while (entries < colors.size()) entries *= 2;
    colors.resize(entries, 0);
    const int32_t n = copy.grid.size(), width = static_cast<int32_t>(side);
    GifAnimation animation;
    std::string reason;
    const uint64_t first = copy.grid.generation();
    bool made = gif_begin_palette(&animation, width, width, colors.data(), static_cast<int32_t>(entries),
                                  delay_ms, &reason);
    if (made) {
        const std::string notes =
            picture_notes(copy.grid, std::to_string(first) + " to " + std::to_string(first + generations));
        if (EGifPutComment(animation.gif, notes.c_str()) == GIF_ERROR) {
            reason = "the GIF's comment could not be written";
            made = false;
        }
    }
    // The encoder blows the cells' indexes up itself; what changed is found on the cells, the
    // frame before's indexes kept, as the renderer finds it on its grids.
    const auto rows_of = [n](const std::vector<uint8_t>& indexes) -> RowReader {
        return [&indexes, n](int32_t first_row, int32_t count, uint8_t* out) {
            std::memcpy(out, indexes.data() + static_cast<size_t>(first_row) * n,
                        static_cast<size_t>(count) * n);
        };
    };
    std::vector<uint8_t> previous;
    for (int32_t frame = 0; made && frame <= generations; ++frame) {
        if (frame > 0) {
            previous.swap(copy.indexes);
            step_once(&copy, false);
        }
        fill_indexes(&copy);
        GifRect changed;
        const bool any =
            frame > 0 && changed_rectangle(rows_of(previous), rows_of(copy.indexes), n, n, &changed);
        if (any)
            changed = {changed.left * scale, changed.top * scale, changed.right * scale,
                       changed.bottom * scale};
        made = gif_add_frame_rows(&animation, rows_of(copy.indexes), scale,
                                  gif_frame_part(animation, any ? &changed : nullptr), &reason);
    }
    if (made) made = gif_finish(&animation, &reason);
    if (made) w->bytes.assign(animation.bytes, animation.bytes + animation.size);
    gif_abandon(&animation);
    if (!made) {
        refuse(w, reason);
        return nullptr;
    }
    return w->bytes.data();
}

EMSCRIPTEN_KEEPALIVE double vx_generation(WebGrid* w) { return static_cast<double>(w->grid.generation()); }

// The generation count exactly, as decimal text (a double holds it exactly only to 2^53).
EMSCRIPTEN_KEEPALIVE const char* vx_generation_text(WebGrid* w) {
    w->text = std::to_string(w->grid.generation());
    return w->text.c_str();
}

// Begins growing the grid to generation `target` (a count as typed or linked, exact to 2^64 - 1)
// in the orbit's own time, without trails (trails count every generation): the cycle search runs
// as it grows and a closed cycle jumps the rest of the way; vx_grow_advance runs it. 1 when begun
// (or already there), 0 when the search has no memory (the page then steps), -1 with the refusal
// at vx_text for a count that is none, or one before the generation on show.
EMSCRIPTEN_KEEPALIVE int32_t vx_grow_begin(WebGrid* w, const char* target_text) {
    uint64_t target = 0;
    if (const Refusal r = read_generations(target_text, &target)) return -refuse(w, r);
    if (target < w->grid.generation()) {
        Refusal r;
        r.fault = Fault::OutOfRange;
        r.value = target_text;
        r.low = w->grid.generation();
        r.high = UINT64_MAX;
        r.detail = "the grid is at generation " + std::to_string(w->grid.generation()) + " and only grows on";
        return -refuse(w, r);
    }
    if (w->trails != NoTrails) return 0;
    w->growing = w->growth.begin(w->grid, target - w->grid.generation());
    return w->growing ? 1 : 0;
}

// Runs the growth on by about `steps` generations: 1 once the grid holds the target's cells (its
// history of earlier generations let go: they are not the ones before the target), 0 while it goes
// on.
EMSCRIPTEN_KEEPALIVE int32_t vx_grow_advance(WebGrid* w, double steps) {
    if (!w->growing) return 1;
    if (!w->growth.advance(steps > 0 ? static_cast<uint64_t>(steps) : 1)) return 0;
    w->growth.finish(&w->grid);
    w->growing = false;
    w->history.clear();
    return 1;
}

// The generations of the growth grown so far, for its progress.
EMSCRIPTEN_KEEPALIVE double vx_grow_grown(WebGrid* w) {
    return w->growing ? static_cast<double>(w->growth.grown()) : 0;
}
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
        case 0:
            w->grid.invert();
            break;
        case 1:
            w->grid.invert_centre();
            break;
        case 2:
            w->grid.dual();
            break;
        default:
            break;
    }
}

// The N x N cells, top row first, 0/1 per byte; valid until the next call on w.
EMSCRIPTEN_KEEPALIVE const uint8_t* vx_cells(WebGrid* w) {
    if (w->grid.empty()) return nullptr;
    fill_cells(w);
    return w->cells.data();
}

// The N x N cells as canvas pixels, top row first: the look's colours (black dead and white live
// unless set) as opaque RGBA words in little-endian byte order; valid until the next call on w.
EMSCRIPTEN_KEEPALIVE const uint32_t* vx_pixels(WebGrid* w) {
    if (w->grid.empty()) return nullptr;
    fill_indexes(w);
    uint32_t words[256];
    const size_t colors = std::min<size_t>(w->palette.size(), 256);
    for (size_t i = 0; i < colors; ++i) words[i] = 0xFF000000u | swap_red_blue(w->palette[i]);
    w->pixels.resize(w->indexes.size());
    for (size_t i = 0; i < w->indexes.size(); ++i) w->pixels[i] = words[w->indexes[i]];
    return w->pixels.data();
}

// The cells as the renderer's -o x.rle writes them, at the grid's generation, or with as_start at
// generation 0 (the cells as a new start); the text stays at vx_text.
EMSCRIPTEN_KEEPALIVE const char* vx_rle_text(WebGrid* w, int32_t as_start) {
    if (w->grid.empty()) return "";
    w->text = rle_pattern_text(w->grid, as_start ? 0 : w->grid.generation());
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
EMSCRIPTEN_KEEPALIVE double vx_cycle_searched(WebGrid* w) {
    return static_cast<double>(w->search.cycle().searched);
}

// The census table's columns and classes, as JSON: {"columns": [{"name", "type", "nullable",
// "key"}, ...], "classes": [...]}, the same table the renderer and the module write.
EMSCRIPTEN_KEEPALIVE const char* vx_census_schema(WebGrid* w) {
    std::string columns, classes;
    for (const CensusColumn& column : CENSUS_COLUMNS) {
        const char* type = column.type == CensusType::Text   ? "text"
                           : column.type == CensusType::Flag ? "flag"
                                                             : "integer";
        columns += std::string(columns.empty() ? "" : ", ") + "{\"name\": " + json_string(column.name) +
                   ", \"type\": \"" + type + "\", \"nullable\": " + (column.nullable ? "true" : "false") +
                   ", \"key\": " + (column.key ? "true" : "false") + "}";
    }
    for (int k = 0; k < ORBIT_CLASS_COUNT; ++k)
        classes += std::string(classes.empty() ? "" : ", ") +
                   json_string(orbit_class_name(static_cast<OrbitClass>(k)));
    w->text = "{\"columns\": [" + columns + "], \"classes\": [" + classes + "]}";
    return w->text.c_str();
}

// "simd128" in the SIMD module, "scalar" in the other: the step path that runs.
EMSCRIPTEN_KEEPALIVE const char* vx_step_path() { return packed_path_name(chosen_packed_path()); }

}  // extern "C"
