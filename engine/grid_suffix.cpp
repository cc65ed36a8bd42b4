// Reading the ":P" and ":T" grids of Golly's rules.
// SPDX-License-Identifier: MIT
#include "grid_suffix.h"

#include "quoted_text.h"

namespace vexilant {

namespace {

// Golly keeps a grid's side below this.
constexpr int64_t GOLLY_LARGEST_SIDE = 2000000000;

// Digits at text[*at], as Golly reads them: clamped to its largest side. False when there are none.
bool read_side(const std::string& text, size_t* at, int64_t* side) {
    const size_t start = *at;
    int64_t value = 0;
    while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9') {
        value = value * 10 + (text[*at] - '0');
        // Clamping after each digit keeps value * 10 + 9 at 20000000009 at most, so a number of
        // any length fits in int64_t.
        if (value > GOLLY_LARGEST_SIDE) value = GOLLY_LARGEST_SIDE;
        ++*at;
    }
    *side = value;
    return *at > start;
}

// An optional "+N" or "-N" after a side; true when it shifts the edge (N != 0).
bool read_shift(const std::string& text, size_t* at, bool* shifted, bool* ok) {
    if (*at >= text.size() || (text[*at] != '+' && text[*at] != '-')) return true;
    ++*at;
    int64_t shift = 0;
    // A sign without digits is an error, reported through *ok, which the caller tests later. The
    // amount and direction of a shift are not kept, only that it is not 0.
    if (!read_side(text, at, &shift)) return *ok = false;
    if (shift != 0) *shifted = true;
    return true;
}

}  // namespace

bool read_grid_suffix(const std::string& suffix, GridSuffix* grid, std::string* error) {
    *grid = GridSuffix();
    grid->text = quote_text(":" + suffix, QUOTED_FILE_TEXT);
    // Clearing bit 0x20 turns an ASCII lower-case letter into upper case: 'p' (0x70) becomes 'P'
    // (0x50). An empty suffix gives 0, which the letter test refuses.
    const char letter = suffix.empty() ? 0 : static_cast<char>(suffix[0] & ~0x20);
    const std::string refused = "the grid " + grid->text + " of the rule ";
    if (letter != 'P' && letter != 'T' && letter != 'K' && letter != 'C' && letter != 'S') {
        *error = refused + "is neither a bounded plane (P) nor a torus (T)";
        return false;
    }
    grid->letter = letter;
    size_t at = 1;
    bool ok = true, twisted = false;
    if (!read_side(suffix, &at, &grid->width)) {
        *error = refused + "gives no width: write it as " + std::string(1, letter) + "W,H";
        return false;
    }
    read_shift(suffix, &at, &grid->shifted, &ok);
    if (at < suffix.size() && suffix[at] == '*') twisted = true, ++at;
    // The width stands in until a height is read: "T40" gives 40 by 40, while "T40+3,30" gives 40
    // by 30 with shifted set.
    grid->height = grid->width;
    if (ok && at < suffix.size() && suffix[at] == ',') {
        ++at;
        if (!read_side(suffix, &at, &grid->height)) ok = false;
        read_shift(suffix, &at, &grid->shifted, &ok);
        if (at < suffix.size() && suffix[at] == '*') twisted = true, ++at;
    }
    // Characters left over are refused here, as is a sign or comma with no number after it.
    if (!ok || at != suffix.size()) {
        *error = refused + "has " + quote_text(suffix.substr(at), QUOTED_FILE_TEXT) +
                 " after its size, which Golly does not read";
        return false;
    }
    if (twisted && letter != 'K') {
        *error = refused + "has a twist (*), which only a Klein bottle (K) has";
        return false;
    }
    // Both sides must be 0 for Unbounded, so "P0,40" is still a Plane. K, C and S become Other
    // whatever their size.
    if (letter == 'P' || letter == 'T')
        grid->kind = grid->width == 0 && grid->height == 0 ? GridSuffix::Unbounded
                     : letter == 'P'                       ? GridSuffix::Plane
                                                           : GridSuffix::Torus;
    else
        grid->kind = GridSuffix::Other;
    return true;
}

bool split_grid_suffix(std::string* rule, GridSuffix* grid, std::string* error) {
    *grid = GridSuffix();
    const size_t colon = rule->find(':');
    if (colon == std::string::npos) return true;
    // The rule is cut only after the suffix has been read, so on failure *rule still holds the
    // whole text.
    if (!read_grid_suffix(rule->substr(colon + 1), grid, error)) return false;
    rule->erase(colon);
    return true;
}

// Shifts and twists are left out: "T40+3,40" is named "T40,40".
std::string grid_suffix_name(const GridSuffix& grid) {
    return std::string(1, grid.letter) + std::to_string(grid.width) + "," + std::to_string(grid.height);
}

}  // namespace vexilant
