// libFuzzer target: the pattern reader of every format and its placement on a grid (--pattern).
// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/grid.h"
#include "engine/octant_store.h"
#include "engine/pattern_placement.h"
#include "engine/pattern_reader.h"

using namespace vexilant;

namespace {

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
    if (head.rule_known && (file.format != whole.format || file.rule != whole.rule || file.grid.text != whole.grid.text))
        std::abort();
    if (head.box_known && (file.box_width != whole.box_width || file.box_height != whole.box_height)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the grid (1 to 63 cells across), -r and --symmetrize; the rest is the file.
    const int32_t n = ((data[0] & 31) * 2) + 1;
    PatternChoices choices;
    choices.rule_given = (data[0] & 32) != 0;
    choices.symmetrize = (data[0] & 64) != 0;
    const bool size_given = (data[0] & 128) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    PatternFile file;
    std::string error;
    // As the renderer reads it: for the grid -s gives, else for the largest.
    const int32_t largest = choices.size_given ? n : MAX_GRID_SIZE;
    const bool read = read_pattern_file(text, &file, &error, largest);
    check_head(text, largest, read, file);
    if (!read) {
        if (error.empty()) std::abort();
        check_message(error);
        return 0;
    }
    // The grid is decided as every front end decides it; the fuzzing places on n whatever it says,
    // so that a large file grid does not make a large grid.
    PatternGridRequest request;
    request.size = size_given ? n : 0;
    request.default_size = n;
    PatternGridChoice chosen;
    if (const Refusal r = decide_pattern_grid(file, request, &chosen)) {
        if (r.detail.empty()) std::abort();
        check_message(r.detail);
        return 0;
    }
    if (chosen.size < 1 || chosen.size > MAX_GRID_SIZE || chosen.size % 2 == 0) std::abort();
    if (size_given && chosen.size != n) std::abort();
    Grid grid;
    if (!grid.allocate(n)) std::abort();
    grid.set_mirror(chosen.mirror);
    grid.rule_table[1] = grid.rule_table[2] = 1;
    const RuleTable before = {0, 1, 1};
    std::vector<std::string> warnings;
    const Refusal refused = place_pattern(text, file, choices, &grid, &warnings);
    const bool placed = !refused;
    if (placed != refused.detail.empty()) std::abort();
    check_message(refused.detail);
    for (const std::string& warning : warnings) check_message(warning);
    // The scratch buffer is left clean either way, and every cell is 0 or 1; a refusal leaves
    // the cells dead and the rule as it was.
    const int32_t bytes = octant_buffer_size(n);
    for (int32_t i = 0; i < bytes; ++i) {
        if (grid.next_cells[i] != 0 || grid.cur_cells[i] > 1 || (!placed && grid.cur_cells[i] != 0)) std::abort();
    }
    for (int i = 0; i < 10; ++i)
        if (grid.rule_table[i] > 1 || (!placed && grid.rule_table[i] != before[i])) std::abort();
    return 0;
}
