// libFuzzer target: the pattern reader of every format and its placement on a grid (--pattern).
// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/grid.h"
#include "engine/pattern_placement.h"
#include "engine/pattern_reader.h"

using namespace vexilant;

namespace {

// The largest grid a file's own grid or box may ask for here: large grids would make every run slow.
constexpr int32_t LARGEST_GRID = 127;

// A message quotes the file's text escaped: never a control byte.
void check_message(const std::string& text) {
    for (unsigned char c : text)
        if (c < 32 || c == 127) std::abort();
}

// The start of the text (its first half) read as a stream's head: what it refuses, the whole text
// refuses too, and what it settles is what the whole text says.
void check_head(const std::string& text, int32_t largest, bool whole_read, const PatternFile& whole) {
    PatternFile file;
    PatternHead head;
    std::string error;
    if (!read_pattern_head(text.substr(0, text.size() / 2), largest, &file, &head, &error)) {
        check_message(error);
        if (whole_read) std::abort();
        return;
    }
    if (!whole_read) return;
    if (head.rule_known &&
        (file.format != whole.format || file.rule != whole.rule || file.grid.text != whole.grid.text))
        std::abort();
    if (head.box_known && (file.box_width != whole.box_width || file.box_height != whole.box_height))
        std::abort();
}

// Every stored cell 0 or 1 and, when dead is set, 0; the rule's ten entries 0 or 1 and, when
// rule is given, those entries.
void check_grid(const Grid& grid, bool dead, const uint8_t* rule) {
    const int32_t h = grid.size() / 2;
    for (int32_t y = 0; y <= h; ++y)
        for (int32_t x = 0; x <= y; ++x)
            if (grid.cell(x, y) > 1 || (dead && grid.cell(x, y) != 0)) std::abort();
    for (int i = 0; i < 10; ++i)
        if (grid.rule()[i] > 1 || (rule != nullptr && grid.rule()[i] != rule[i])) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the grid (1 to 63 cells across, given or the default), the rule given
    // or the file's, and --symmetrize; the rest is the file.
    const int32_t n = ((data[0] & 31) * 2) + 1;
    PatternChoices choices;
    choices.rule_given = (data[0] & 32) != 0;
    choices.symmetrize = (data[0] & 64) != 0;
    PatternGridRequest request;
    request.size = (data[0] & 128) != 0 ? n : 0;
    request.default_size = n;
    request.largest = LARGEST_GRID;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    PatternFile file;
    std::string error;
    // As the renderer reads it: for the grid -s gives, else for the largest.
    const int32_t largest = request.size != 0 ? n : LARGEST_GRID;
    const bool read = read_pattern_file(text, &file, &error, largest);
    check_head(text, largest, read, file);
    if (!read) {
        if (error.empty()) std::abort();
        check_message(error);
        return 0;
    }
    PatternGridChoice choice;
    if (const Refusal refused = decide_pattern_grid(file, request, &choice)) {
        check_message(refused.detail);
        return 0;
    }
    if (choice.size < 1 || choice.size > LARGEST_GRID || choice.size % 2 == 0) std::abort();
    if (request.size != 0 && choice.size != n) std::abort();

    // The same placement on a new grid and on one that has been filled and stepped: what a grid
    // held before is no part of the result.
    Grid fresh, used;
    if (!fresh.allocate(choice.size) || !used.allocate(choice.size)) std::abort();
    const uint16_t rule_before = 0x6;  // block sums 1 and 2
    RuleTable table_before;
    for (Grid* grid : {&fresh, &used}) {
        grid->set_rule_entries(rule_before);
        grid->set_mirror(choice.mirror);
    }
    std::memcpy(table_before, fresh.rule(), sizeof table_before);
    used.randomize(size);
    used.step();
    used.set_generation(0);
    std::vector<std::string> warnings, used_warnings;
    const Refusal refused = place_pattern(text, file, choices, &fresh, &warnings);
    const Refusal used_refused = place_pattern(text, file, choices, &used, &used_warnings);
    if (refused.fault != used_refused.fault || refused.detail != used_refused.detail ||
        warnings != used_warnings)
        std::abort();
    check_message(refused.detail);
    for (const std::string& warning : warnings) check_message(warning);
    // Every cell is 0 or 1; a refusal leaves the cells dead and the rule as it was.
    check_grid(fresh, bool(refused), refused ? table_before : nullptr);
    if (!fresh.same_cells(used) || fresh.generation() != used.generation() ||
        std::memcmp(fresh.rule(), used.rule(), 16) != 0)
        std::abort();
    return 0;
}
