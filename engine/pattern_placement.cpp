// Placing a pattern file's cells on the octant: the rule it names, its grid, centring, fit and
// symmetry checks.
// SPDX-License-Identifier: MIT
#include "pattern_placement.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "grid_access.h"
#include "octant_store.h"
#include "packed_store.h"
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
    const bool far = __builtin_add_overflow(y, p.offset_y, &gy) ||
                     __builtin_add_overflow(x, p.offset_x, &first) ||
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

Refusal unusable(std::string detail, Remedy remedy = Remedy::None) {
    Refusal r;
    r.fault = Fault::Unusable;
    r.detail = std::move(detail);
    r.remedy = remedy;
    return r;
}

// The table of the pattern's rule, to take the grid's place, or the refusal saying why it cannot.
Refusal file_rule_table(const PatternFile& file, uint8_t* table) {
    std::string reason;
    if (file.rule.empty()) {
        rule_from_bs("B3/S23", table, &reason);  // B3/S23 is never a block-sum rule
        return unusable("the file names no rule, so it is Golly's default B3/S23; " + reason,
                        Remedy::GiveRule);
    }
    if (!rule_from_bs(file.rule, table, &reason)) return unusable(reason, Remedy::GiveRule);
    return {};
}

// The file's own grid when it is one a symmetric grid can be: *named false for none (unbounded).
// The side is checked only when it would set the size (check_side).
Refusal file_grid(const PatternFile& file, bool check_side, bool* named, int64_t* size, bool* torus) {
    *named = false;
    const GridSuffix& suffix = file.grid;
    const std::string grid_name = "the grid " + suffix.text + " of the rule ";
    switch (suffix.kind) {
        case GridSuffix::Unbounded:
            return {};
        case GridSuffix::Other:
            return unusable(grid_name + "is a " +
                            std::string(suffix.letter == 'K'   ? "Klein bottle"
                                        : suffix.letter == 'C' ? "cross-surface"
                                                               : "sphere") +
                            ": a symmetric grid is a bounded plane (P) or, in mirror mode, a torus (T)");
        default:
            break;
    }
    if (suffix.shifted)
        return unusable(grid_name +
                        "is a shifted torus, whose edges meet displaced: no symmetric grid is one");
    if (suffix.width != suffix.height)
        return unusable(grid_name + "is " + std::to_string(suffix.width) + " x " +
                        std::to_string(suffix.height) +
                        (suffix.width == 0 || suffix.height == 0 ? " (unbounded one way)" : "") +
                        ": a symmetric grid is square");
    const int64_t w = suffix.width;
    *torus = suffix.kind == GridSuffix::Torus;
    *size = *torus ? w + 1 : w;
    *named = true;
    if (!check_side) return {};
    if (*torus && w % 2 != 0)
        return unusable(
            grid_name + "is a torus of an odd side: the mirror grid of N cells (N odd) is the torus of N - 1",
            Remedy::GiveSize);
    if (!*torus && w % 2 == 0)
        return unusable(grid_name + "has an even side: a symmetric grid has a centre cell and an odd side",
                        Remedy::GiveSize);
    return {};
}

// The smallest odd side that holds the file's box where it is placed: at its position (Vexilant's
// own files put the grid's centre at 0, 0), or centred.
int64_t fitting_size(const PatternFile& file) {
    if (file.box_width == 0 || file.box_height == 0) return 1;
    if (!file.has_position) return std::max(file.box_width, file.box_height) | 1;
    const int64_t reach = std::max({std::llabs(file.box_x), std::llabs(file.box_x + file.box_width - 1),
                                    std::llabs(file.box_y), std::llabs(file.box_y + file.box_height - 1)});
    return 2 * reach + 1;
}

}  // namespace

Refusal decide_pattern_grid(const PatternFile& file, const PatternGridRequest& request,
                            PatternGridChoice* choice) {
    bool named = false, torus = false;
    int64_t size = 0;
    const bool size_given = request.size > 0;
    Refusal r = file_grid(file, !size_given, &named, &size, &torus);
    if (r) return r;
    const int64_t largest =
        request.largest > 0 && request.largest <= MAX_GRID_SIZE ? request.largest : MAX_GRID_SIZE;
    PatternGridChoice chosen;
    if (size_given) {
        chosen.size = request.size;
    } else if (named && size <= largest) {
        chosen.size = static_cast<int32_t>(size);
        chosen.from_file = true;
    } else {
        // No grid of its own, or one larger than any this front end makes (the placement then
        // warns that the grids differ): the default, or the smallest that holds the pattern.
        const int64_t fit = fitting_size(file);
        if (fit > largest) {
            r = unusable("the pattern reaches " + std::to_string(fit / 2) +
                         " cells from the centre, more than a grid of " + std::to_string(largest) +
                         " cells across holds");
            r.value = std::to_string(fit);
            return r;
        }
        chosen.size = static_cast<int32_t>(std::max<int64_t>(fit, request.default_size));
    }
    chosen.mirror = request.mirror == MirrorChoice::On    ? true
                    : request.mirror == MirrorChoice::Off ? false
                    : torus                               ? true
                                                          : request.default_mirror;
    *choice = chosen;
    return {};
}

Refusal check_pattern_fit(const PatternFile& file, const PatternChoices& choices, int32_t n, bool box_known) {
    bool named = false, torus = false;
    int64_t named_size = 0;
    if (Refusal r = file_grid(file, false, &named, &named_size, &torus)) return r;
    uint8_t table[10];
    if (!choices.rule_given)
        if (Refusal r = file_rule_table(file, table)) return r;
    if (box_known && (file.box_width > n || file.box_height > n))
        return unusable("the pattern of " + std::to_string(file.box_width) + " x " +
                            std::to_string(file.box_height) + " cells is larger than the grid of " +
                            cells_across(n),
                        n < MAX_GRID_SIZE ? Remedy::LargerSize : Remedy::None);
    return {};
}

Refusal place_pattern(const std::string& text, const PatternFile& file, const PatternChoices& choices,
                      Grid* grid, std::vector<std::string>* warnings) {
    const int32_t n = grid->size();
    RuleTable rule_before;
    std::memcpy(rule_before, grid->rule(), sizeof rule_before);
    // Every refusal leaves the grid all dead, with its rule as it came.
    auto refuse = [&](Refusal why) {
        grid->clear();
        std::memcpy(GridAccess::rule_table(*grid), rule_before, sizeof rule_before);
        return why;
    };
    if (Refusal r = check_pattern_fit(file, choices, n, true)) return refuse(r);
    if (!choices.rule_given) file_rule_table(file, GridAccess::rule_table(*grid));
    const bool torus = file.grid.kind == GridSuffix::Torus;
    if (file.grid.kind == GridSuffix::Plane || torus) {
        const std::string theirs = grid_suffix_name(file.grid), ours = own_grid_name(n, grid->mirror());
        if (theirs != ours)
            warnings->push_back("the pattern's " + std::string(torus ? "torus " : "bounded plane ") + theirs +
                                " is not the grid's of " + std::to_string(n) + " cells (" + ours +
                                "): the grid's " + (grid->mirror() ? "mirror boundary" : "bounded plane") +
                                " is used, and the growth differs from Golly's");
    }

    Placement p;
    p.n = n;
    p.h = n / 2;
    // Vexilant's own files put the grid's centre at (0, 0); any other file's box is centred.
    p.offset_x = p.h - (file.has_position ? 0 : file.box_x + file.box_width / 2);
    p.offset_y = p.h - (file.has_position ? 0 : file.box_y + file.box_height / 2);
    p.repeat_torus = torus && grid->mirror() && file.grid.width == n - 1 && n > 1;
    // A byte per octant cell for the flags, zero-filled.
    std::unique_ptr<uint8_t, void (*)(uint8_t*)> seen(alloc_octant(n), free_octant);
    if (seen == nullptr)
        return refuse(
            unusable("there is not enough memory to place the pattern on a grid of " + cells_across(n)));
    p.seen = seen.get();

    std::string reason;
    if (!scan_pattern_cells(text, file, visit_run, &p, &reason)) return refuse(unusable(reason));
    const std::string coordinates =
        "the file's coordinates, as Golly shows them; the grid's centre is at " + file_cell(p, p.h, p.h);
    if (p.outside) {
        return refuse(unusable("the live cell at (" + std::to_string(p.outside_x) + ", " +
                                   std::to_string(p.outside_y) + ") lies outside the grid of " +
                                   cells_across(n) + " (" + coordinates + ")",
                               n < MAX_GRID_SIZE ? Remedy::LargerSize : Remedy::None));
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
        return refuse(
            unusable("the pattern does not keep the eight symmetries of the square: the live cell at " +
                         file_cell(p, p.broken_x, p.broken_y) + " has a dead mirror image at " +
                         file_cell(p, p.images[dead][0], p.images[dead][1]) + " (" + coordinates + ")",
                     Remedy::Symmetrize));
    }

    // Symmetric, or the union of the eight images: an octant cell is live when any image is.
    const uint8_t* images = p.seen;
    fill_packed_cells(GridAccess::cur(*grid), n,
                      [images](int32_t x, int32_t y) { return images[cell_index(x, y)] != 0; });
    grid->set_generation(file.generation);
    return {};
}

}  // namespace vexilant
