// Placing a pattern file's cells on the octant: the rule it names, its grid, centring, fit and
// symmetry checks.
// SPDX-License-Identifier: MIT
#include "pattern_placement.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "octant_store.h"
#include "pattern_reader.h"
#include "rule_notation.h"

namespace vexilant {

namespace {

// Where the runs go and what was seen of them; one pass of the cells per purpose.
struct Placement {
    int32_t n = 0, h = 0;
    int64_t offset_x = 0, offset_y = 0;  // grid column = file column + offset_x
    bool repeat_torus = false;           // copy row and column 0 to N - 1: a torus file of N - 1
    uint8_t* seen = nullptr;             // per octant cell: which of its orbit's images are live
    bool outside = false;                // a live cell fell outside the grid
    int64_t outside_x = 0, outside_y = 0;
    // The search for the first cell whose orbit is not complete, and then for its dead image.
    bool find_broken = false;
    bool broken_found = false;
    int64_t broken_x = 0, broken_y = 0;
    bool probe = false;  // marks which of the broken cell's eight images are live
    int64_t images[8][2] = {};
    bool image_live[8] = {};
};

int32_t orbit_size(int64_t x, int64_t y) { return x == 0 && y == 0 ? 1 : (x == 0 || x == y) ? 4 : 8; }

// Which of the eight images of its octant cell a grid cell is: distinct cells of one orbit get
// distinct bits, so a cell given twice counts once.
uint8_t image_bit(const Placement& p, int64_t gx, int64_t gy) {
    const int64_t dx = std::llabs(gx - p.h), dy = std::llabs(gy - p.h);
    return static_cast<uint8_t>(1u << ((gx < p.h ? 1 : 0) | (gy < p.h ? 2 : 0) | (dx > dy ? 4 : 0)));
}

int32_t images_seen(uint8_t seen) { return __builtin_popcount(seen); }

int32_t octant_index_of(const Placement& p, int64_t gx, int64_t gy) {
    int64_t dx = std::llabs(gx - p.h), dy = std::llabs(gy - p.h);
    if (dx > dy) std::swap(dx, dy);
    return cell_index(static_cast<int32_t>(dx), static_cast<int32_t>(dy));
}

void visit_cell(Placement& p, int64_t gx, int64_t gy) {
    if (p.probe) {
        for (int i = 0; i < 8; ++i)
            if (p.images[i][0] == gx && p.images[i][1] == gy) p.image_live[i] = true;
        return;
    }
    const int32_t index = octant_index_of(p, gx, gy);
    if (p.find_broken) {
        if (p.broken_found) return;
        int64_t dx = std::llabs(gx - p.h), dy = std::llabs(gy - p.h);
        if (dx > dy) std::swap(dx, dy);
        if (images_seen(p.seen[index]) != orbit_size(dx, dy)) {
            p.broken_found = true;
            p.broken_x = gx;
            p.broken_y = gy;
        }
        return;
    }
    p.seen[index] |= image_bit(p, gx, gy);
}

void visit_run(int64_t x, int64_t y, int64_t length, void* context) {
    Placement& p = *static_cast<Placement*>(context);
    if (p.outside) return;
    // Any coordinate the readers give (up to about 2^62 from the origin) is placed exactly: a sum
    // that does not fit in 64 bits is far outside the grid, and is found so without being made.
    int64_t gy = 0, first = 0, last = 0;
    const bool far = __builtin_add_overflow(y, p.offset_y, &gy) || __builtin_add_overflow(x, p.offset_x, &first) ||
                     __builtin_add_overflow(first, length - 1, &last);
    if (far || gy < 0 || gy >= p.n || first < 0 || last >= p.n) {
        p.outside = true;
        // The run's first cell when its column is outside, else its last one.
        int64_t end = x;
        if (!far && first >= 0 && first < p.n && __builtin_add_overflow(x, length - 1, &end)) end = x;
        p.outside_x = end;
        p.outside_y = y;
        return;
    }
    for (int64_t gx = first; gx <= last; ++gx) {
        visit_cell(p, gx, gy);
        // A torus of N - 1: the grid's last row and column are its first ones again.
        if (p.repeat_torus && gx == 0) visit_cell(p, p.n - 1, gy);
        if (p.repeat_torus && gy == 0) visit_cell(p, gx, p.n - 1);
        if (p.repeat_torus && gx == 0 && gy == 0) visit_cell(p, p.n - 1, p.n - 1);
    }
}

// A grid cell in the file's coordinates, as Golly shows them.
std::string file_cell(const Placement& p, int64_t gx, int64_t gy) {
    return "(" + std::to_string(gx - p.offset_x) + ", " + std::to_string(gy - p.offset_y) + ")";
}

std::string cells_across(int64_t n) { return std::to_string(n) + " x " + std::to_string(n); }

// "P41,41" or "T40,40": the Golly grid this grid is.
std::string own_grid_name(int32_t n, bool mirror) {
    GridSuffix own;
    own.letter = mirror && n > 1 ? 'T' : 'P';
    own.width = own.height = own.letter == 'T' ? n - 1 : n;
    return grid_suffix_name(own);
}

// The table of the pattern's rule, to take the grid's place, or the refusal saying why it cannot.
bool file_rule_table(const PatternFile& file, const PatternChoices& choices, uint8_t* table, std::string* error) {
    if (file.rule.empty()) {
        std::string reason;
        if (rule_from_bs("B3/S23", table, &reason)) return false;  // B3/S23 is never a block-sum rule
        *error = "the file names no rule, so it is Golly's default B3/S23; " + reason +
                 (choices.rule_hint.empty() ? "" : " (" + choices.rule_hint + ")");
        return false;
    }
    if (!rule_from_bs(file.rule, table, error)) {
        if (!choices.rule_hint.empty()) *error += " (" + choices.rule_hint + ")";
        return false;
    }
    return true;
}

std::string larger_hint(int32_t n, const PatternChoices& choices) {
    return n < MAX_GRID_SIZE && !choices.size_hint.empty() ? " (" + choices.size_hint + ")" : "";
}

}  // namespace

bool pattern_grid(const PatternFile& file, bool size_given, PatternGrid* grid, std::string* error) {
    *grid = PatternGrid();
    const GridSuffix& suffix = file.grid;
    const std::string named = "the grid " + suffix.text + " of the rule ";
    switch (suffix.kind) {
        case GridSuffix::Unbounded:
            return true;
        case GridSuffix::Other:
            *error = named + "is a " +
                     std::string(suffix.letter == 'K' ? "Klein bottle" : suffix.letter == 'C' ? "cross-surface"
                                                                                             : "sphere") +
                     ": a symmetric grid is a bounded plane (P) or, in mirror mode, a torus (T)";
            return false;
        default:
            break;
    }
    if (suffix.shifted) {
        *error = named + "is a shifted torus, whose edges meet displaced: no symmetric grid is one";
        return false;
    }
    if (suffix.width != suffix.height) {
        *error = named + "is " + std::to_string(suffix.width) + " x " + std::to_string(suffix.height) +
                 (suffix.width == 0 || suffix.height == 0 ? " (unbounded one way)" : "") +
                 ": a symmetric grid is square";
        return false;
    }
    if (size_given) return true;
    const int64_t w = suffix.width;
    const bool torus = suffix.kind == GridSuffix::Torus;
    const int64_t size = torus ? w + 1 : w;
    if (torus && w % 2 != 0) {
        *error = named + "is a torus of an odd side: the mirror grid of N cells (N odd) is the torus of N - 1, "
                         "so give the grid's size with -s";
        return false;
    }
    if (!torus && w % 2 == 0) {
        *error = named + "has an even side: a symmetric grid has a centre cell and an odd side, so give the "
                         "grid's size with -s";
        return false;
    }
    if (size > MAX_GRID_SIZE) {
        *error = named + "makes a grid of " + std::to_string(size) + " cells across, more than the " +
                 std::to_string(MAX_GRID_SIZE) + " a grid has at most";
        return false;
    }
    grid->given = true;
    grid->size = static_cast<int32_t>(size);
    grid->mirror = torus;
    return true;
}

bool check_pattern_fit(const PatternFile& file, const PatternChoices& choices, int32_t n, bool box_known,
                       std::string* error) {
    PatternGrid asked;
    if (!pattern_grid(file, true, &asked, error)) return false;
    uint8_t table[10];
    if (!choices.rule_given && !file_rule_table(file, choices, table, error)) return false;
    if (box_known && (file.box_width > n || file.box_height > n)) {
        *error = "the pattern of " + std::to_string(file.box_width) + " x " + std::to_string(file.box_height) +
                 " cells is larger than the grid of " + cells_across(n) + larger_hint(n, choices);
        return false;
    }
    return true;
}

bool place_pattern(const std::string& text, const PatternFile& file, const PatternChoices& choices, Grid* grid,
                   std::vector<std::string>* warnings, std::string* error) {
    const int32_t n = grid->grid_size;
    RuleTable rule_before;
    std::memcpy(rule_before, grid->rule_table, sizeof rule_before);
    const bool mirror_before = grid->mirror_mode;
    std::string reason;
    // Every refusal leaves the grid as it came: all dead, its rule and boundary, the scratch all 0.
    auto refuse = [&](const std::string& why) {
        std::memset(grid->next_cells, 0, static_cast<size_t>(octant_buffer_size(n)));
        std::memset(grid->cur_cells, 0, static_cast<size_t>(octant_buffer_size(n)));
        std::memcpy(grid->rule_table, rule_before, sizeof rule_before);
        grid->mirror_mode = mirror_before;
        *error = why;
        return false;
    };
    if (!check_pattern_fit(file, choices, n, true, &reason)) return refuse(reason);
    if (!choices.rule_given) file_rule_table(file, choices, grid->rule_table, &reason);
    const bool torus = file.grid.kind == GridSuffix::Torus;
    if (torus) grid->mirror_mode = true;
    if (file.grid.kind == GridSuffix::Plane || torus) {
        const std::string theirs = grid_suffix_name(file.grid), ours = own_grid_name(n, grid->mirror_mode);
        if (theirs != ours)
            warnings->push_back("the pattern's " + std::string(torus ? "torus " : "bounded plane ") + theirs +
                                " is not the grid's of " + std::to_string(n) + " cells (" + ours + "): the grid's " +
                                (grid->mirror_mode ? "mirror boundary" : "bounded plane") +
                                " is used, and the growth differs from Golly's");
    }
    const std::string larger = larger_hint(n, choices);

    Placement p;
    p.n = n;
    p.h = n / 2;
    // Vexilant's own files put the grid's centre at (0, 0); any other file's box is centred.
    p.offset_x = p.h - (file.has_position ? 0 : file.box_x + file.box_width / 2);
    p.offset_y = p.h - (file.has_position ? 0 : file.box_y + file.box_height / 2);
    p.repeat_torus = torus && grid->mirror_mode && file.grid.width == n - 1 && n > 1;
    p.seen = grid->next_cells;

    if (!scan_pattern_cells(text, file, visit_run, &p, &reason)) return refuse(reason);
    const std::string coordinates = "the file's coordinates, as Golly shows them; the grid's centre is at " +
                                    file_cell(p, p.h, p.h);
    if (p.outside) {
        return refuse("the live cell at (" + std::to_string(p.outside_x) + ", " + std::to_string(p.outside_y) +
                      ") lies outside the grid of " + cells_across(n) + " (" + coordinates + ")" + larger);
    }

    const int32_t h = p.h;
    bool symmetric = true;
    for (int32_t y = 0; y <= h && symmetric; ++y)
        for (int32_t x = 0; x <= y; ++x) {
            const uint8_t seen = p.seen[cell_index(x, y)];
            if (seen != 0 && images_seen(seen) != orbit_size(x, y)) {
                symmetric = false;
                break;
            }
        }
    if (!symmetric && !choices.symmetrize) {
        p.find_broken = true;
        scan_pattern_cells(text, file, visit_run, &p, &reason);
        const int64_t dx = p.broken_x - h, dy = p.broken_y - h;
        const int64_t images[8][2] = {{dx, dy}, {-dx, dy}, {dx, -dy}, {-dx, -dy},
                                      {dy, dx}, {-dy, dx}, {dy, -dx}, {-dy, -dx}};
        for (int i = 0; i < 8; ++i) {
            p.images[i][0] = images[i][0] + h;
            p.images[i][1] = images[i][1] + h;
        }
        p.find_broken = false;
        p.probe = true;
        scan_pattern_cells(text, file, visit_run, &p, &reason);
        int dead = 0;
        while (dead < 7 && p.image_live[dead]) ++dead;
        return refuse("the pattern does not keep the eight symmetries of the square: the live cell at " +
                      file_cell(p, p.broken_x, p.broken_y) + " has a dead mirror image at " +
                      file_cell(p, p.images[dead][0], p.images[dead][1]) + " (" + coordinates +
                      "; --symmetrize joins the eight images)");
    }

    // Symmetric, or the union of the eight images: an octant cell is live when any image is.
    for (int32_t y = 0; y <= h; ++y)
        for (int32_t x = 0; x <= y; ++x) grid->cur_cells[cell_index(x, y)] = p.seen[cell_index(x, y)] != 0;
    std::memset(grid->next_cells, 0, static_cast<size_t>(octant_buffer_size(n)));
    grid->generation = file.generation;
    return true;
}

}  // namespace vexilant
