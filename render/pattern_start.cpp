// Placing an RLE pattern on the octant: the rule it names, centring, fit and symmetry checks.
// SPDX-License-Identifier: MIT
#include "render/pattern_start.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/memory_need.h"
#include "engine/octant_store.h"
#include "engine/rle_reader.h"
#include "engine/rle_writer.h"
#include "engine/rule_notation.h"

using namespace vexilant;

namespace {

// Where the runs go and what was seen of them; one pass of the body per purpose.
struct Placement {
    int32_t n = 0, h = 0;
    int64_t offset_x = 0, offset_y = 0;  // grid column = pattern column + offset_x
    bool repeat_torus = false;           // copy row and column 0 to N - 1: a torus file of N - 1
    uint8_t* counts = nullptr;           // per octant cell: live cells of its orbit seen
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
        if (p.counts[index] != orbit_size(dx, dy)) {
            p.broken_found = true;
            p.broken_x = gx;
            p.broken_y = gy;
        }
        return;
    }
    p.counts[index] += 1;
}

void visit_run(int64_t x, int64_t y, int64_t length, void* context) {
    Placement& p = *static_cast<Placement*>(context);
    if (p.outside) return;
    const int64_t gy = y + p.offset_y, first = x + p.offset_x, last = first + length - 1;
    if (gy < 0 || gy >= p.n || first < 0 || last >= p.n) {
        p.outside = true;
        p.outside_x = first < 0 || first >= p.n ? first : last;
        p.outside_y = gy;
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

// Golly's coordinates of a grid cell: the centre at (0, 0), y growing downwards.
std::string golly_cell(const Placement& p, int64_t gx, int64_t gy) {
    return "(" + std::to_string(gx - p.h) + ", " + std::to_string(gy - p.h) + ")";
}

// The rule and boundary a pattern's "rule =" names: "B3/S23", "B3/S23:P127,127", "B3/S23:T126,126".
bool use_pattern_rule(const std::string& rule, Grid* grid, bool* torus, int64_t* torus_side,
                      std::string* error) {
    const size_t colon = rule.find(':');
    const std::string bs = rule.substr(0, colon);
    uint8_t table[10];
    if (!rule_from_bs(bs, table, error)) return false;
    *torus = false;
    if (colon != std::string::npos) {
        const std::string grid = rule.substr(colon + 1);
        if (grid.empty() || (grid[0] != 'P' && grid[0] != 'T')) {
            *error = "the grid ':" + grid + "' of the rule is neither a bounded plane (P) nor a torus (T)";
            return false;
        }
        *torus = grid[0] == 'T';
        *torus_side = std::atoll(grid.c_str() + 1);
    }
    std::memcpy(grid->rule_table, table, sizeof table);
    return true;
}

}  // namespace

bool start_from_pattern_text(const std::string& text, const std::string& name, const RenderOptions& options,
                             Grid* grid, std::string* error) {
    std::string reason;
    // Every refusal leaves the scratch buffer as it came, all 0, whatever was counted into it.
    auto refuse = [&](const std::string& why) {
        std::memset(grid->next_cells, 0, static_cast<size_t>(octant_buffer_size(grid->grid_size)));
        *error = name + ": " + why;
        return false;
    };
    RleHeader header;
    if (!read_rle_header(text, &header, &reason)) return refuse(reason);

    const int32_t n = grid->grid_size;
    bool torus = false;
    int64_t torus_side = 0;
    if (!options.rule_given && !header.rule.empty()) {
        if (!use_pattern_rule(header.rule, grid, &torus, &torus_side, &reason)) return refuse(reason);
        if (torus) grid->mirror_mode = true;
    }
    if (header.width > n || header.height > n) {
        return refuse("the pattern of " + std::to_string(header.width) + " x " +
                      std::to_string(header.height) + " cells is larger than the grid of " +
                      std::to_string(n) + " x " + std::to_string(n) + " (give a larger -s)");
    }

    Placement p;
    p.n = n;
    p.h = n / 2;
    // With a position the box sits where Golly puts it, the centre cell at Golly's origin; without
    // one it is centred as Golly centres such a file.
    p.offset_x = p.h + (header.has_position ? header.position_x : -(header.width / 2));
    p.offset_y = p.h + (header.has_position ? header.position_y : -(header.height / 2));
    p.repeat_torus = torus && grid->mirror_mode && torus_side == n - 1 && n > 1;
    if (torus && torus_side != n - 1 && !options.quiet) {
        // Only a torus of N - 1 is this grid's mirror boundary; any other size evolves differently.
        std::fprintf(
            stderr,
            "vexilant-render: warning: %s: the pattern's torus T%lld,%lld is not the grid's of %d "
            "cells (T%d,%d): the grid's mirror boundary is used, and the growth differs from Golly's\n",
            name.c_str(), static_cast<long long>(torus_side), static_cast<long long>(torus_side), n, n - 1,
            n - 1);
    }
    p.counts = grid->next_cells;

    if (!scan_rle_body(text, header, visit_run, &p, &reason)) return refuse(reason);
    if (p.outside) {
        return refuse("the live cell at " + golly_cell(p, p.outside_x, p.outside_y) +
                      " (from the centre) lies outside the grid of " + std::to_string(n) + " x " +
                      std::to_string(n) + " (give a larger -s)");
    }

    const int32_t h = p.h;
    bool symmetric = true;
    for (int32_t y = 0; y <= h && symmetric; ++y)
        for (int32_t x = 0; x <= y; ++x) {
            const uint8_t count = p.counts[cell_index(x, y)];
            if (count != 0 && count != orbit_size(x, y)) {
                symmetric = false;
                break;
            }
        }
    if (!symmetric && !options.symmetrize) {
        p.find_broken = true;
        scan_rle_body(text, header, visit_run, &p, &reason);
        const int64_t dx = p.broken_x - h, dy = p.broken_y - h;
        const int64_t images[8][2] = {{dx, dy}, {-dx, dy}, {dx, -dy}, {-dx, -dy},
                                      {dy, dx}, {-dy, dx}, {dy, -dx}, {-dy, -dx}};
        for (int i = 0; i < 8; ++i) {
            p.images[i][0] = images[i][0] + h;
            p.images[i][1] = images[i][1] + h;
        }
        p.find_broken = false;
        p.probe = true;
        scan_rle_body(text, header, visit_run, &p, &reason);
        int dead = 0;
        while (dead < 7 && p.image_live[dead]) ++dead;
        return refuse("the pattern does not keep the eight symmetries of the square: the live cell at " +
                      golly_cell(p, p.broken_x, p.broken_y) + " has a dead mirror image at " +
                      golly_cell(p, p.images[dead][0], p.images[dead][1]) +
                      " (Golly's coordinates, the centre at 0, 0; --symmetrize joins the eight images)");
    }

    // Symmetric, or the union of the eight images: an octant cell is live when any image is.
    for (int32_t y = 0; y <= h; ++y)
        for (int32_t x = 0; x <= y; ++x) grid->cur_cells[cell_index(x, y)] = p.counts[cell_index(x, y)] != 0;
    std::memset(grid->next_cells, 0, static_cast<size_t>(octant_buffer_size(n)));
    return true;
}

bool start_from_pattern(const RenderOptions& options, Grid* grid, std::string* error) {
    const std::string& path = options.pattern_path;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // A pattern file is at most a few times the longest text of a full grid of this size (comments
    // aside), so a larger file or a stream without end (/dev/zero) is refused before it fills the
    // memory; so is a file the memory cannot hold while the text grows.
    const int64_t largest = 2 * rle_text_bound(options.grid_size) + (int64_t{1} << 20);
    std::string text;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        const int64_t wanted = static_cast<int64_t>(text.size() + got);
        if (wanted > largest) {
            std::fclose(file);
            *error = path + ": more than " + std::to_string(largest) +
                     " bytes, larger than any pattern of a " + std::to_string(options.grid_size) + " x " +
                     std::to_string(options.grid_size) + " grid can be";
            return false;
        }
        if (static_cast<size_t>(wanted) > text.capacity()) {
            const int64_t available = memory_available();
            if (available >= 0 && 3 * wanted > available) {
                std::fclose(file);
                *error = path + ": not enough memory to read the pattern (" + std::to_string(wanted >> 20) +
                         " MiB read so far)";
                return false;
            }
        }
        text.append(buffer, got);
    }
    const bool failed = std::ferror(file) != 0;
    const int read_errno = errno;
    std::fclose(file);
    if (failed) {
        *error = "cannot read " + path + ": " + std::strerror(read_errno);
        return false;
    }
    return start_from_pattern_text(text, path, options, grid, error);
}
