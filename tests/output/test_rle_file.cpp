// Tests of the RLE pattern text: header, comments, runs, merged empty rows and line lengths.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/app_state.h"
#include "engine/grid.h"
#include "engine/octant_store.h"
#include "output/rle_file.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

using namespace vexilant;

namespace {

// An octant of a 7 x 7 grid (h = 3) with the listed cells (x <= y) live.
struct SmallOctant {
    OctantBuffer cells = alloc_octant(7);
    ~SmallOctant() { free_octant(cells); }
};

TEST(RleFile, WritesTheFullGridCentredWithTheRuleAndTheBoundary) {
    SmallOctant octant;
    octant.cells[cell_index(0, 0)] = 1;  // the centre
    octant.cells[cell_index(0, 2)] = 1;  // two above, below, left and right of it
    uint8_t rule[10] = {0, 1, 1, 1, 0, 1, 0, 0, 0, 1};
    PatternFacts facts = {7, rule, false, 12};
    EXPECT_EQ(rle_pattern_text(octant.cells, facts),
              "#CXRLE Pos=-3,-3 Gen=12\n"
              "#C Vexilant rule 12359\n"
              "#C generation 12\n"
              "#C mirror mode off, 7 x 7 cells\n"
              "x = 7, y = 7, rule = B1235/S01248:P7,7\n"
              "$3bo2$bobobo2$3bo!\n");
    // Mirror mode: the torus of the grid's period, its last row and column left out.
    octant.cells[cell_index(3, 3)] = 1;  // the four corners
    facts.mirror = true;
    EXPECT_EQ(rle_pattern_text(octant.cells, facts),
              "#CXRLE Pos=-3,-3 Gen=12\n"
              "#C Vexilant rule 12359m\n"
              "#C generation 12\n"
              "#C mirror mode on, 7 x 7 cells\n"
              "x = 6, y = 6, rule = B1235/S01248:T6,6\n"
              "o$3bo2$bobobo2$3bo!\n");
    // A rule with B0: the file itself says that Golly will not continue it exactly, in comment
    // lines Golly skips, each within the line length.
    rule[0] = 1;
    facts.mirror = false;
    EXPECT_EQ(rle_pattern_text(octant.cells, facts),
              "#CXRLE Pos=-3,-3 Gen=12\n"
              "#C Vexilant rule 012359\n"
              "#C generation 12\n"
              "#C mirror mode off, 7 x 7 cells\n"
              "#C Note: the rule has B0 (block sum 0): the pattern written is exact,\n"
              "#C but Golly runs B0 rules differently on a bounded grid and will not\n"
              "#C continue it exactly.\n"
              "x = 7, y = 7, rule = B01235/S01248:P7,7\n"
              "o5bo$3bo2$bobobo2$3bo$o5bo!\n");
}

TEST(RleFile, LongRowsAreMergedIntoRunsAndWrappedAtSeventyCharacters) {
    const int32_t n = 201;
    OctantBuffer cells = alloc_octant(n);
    // Every other cell of the octant live: rows of alternating runs, far over 70 characters.
    for (int32_t y = 0; y <= n / 2; ++y)
        for (int32_t x = 0; x <= y; ++x) cells[cell_index(x, y)] = (x + y) % 3 == 0;
    uint8_t rule[10] = {};
    const PatternFacts facts = {n, rule, false, 0};
    const std::string text = rle_pattern_text(cells, facts);
    free_octant(cells);
    std::istringstream lines(text);
    std::string line;
    int body_lines = 0;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 70u) << line;
        if (line[0] == '#' || line[0] == 'x') continue;
        ++body_lines;
        // A run is never split: a line ends on a tag, not inside a count.
        EXPECT_TRUE(line.back() < '0' || line.back() > '9') << line;
        EXPECT_EQ(line.find("bb"), std::string::npos) << line;
        EXPECT_EQ(line.find("oo"), std::string::npos) << line;
    }
    EXPECT_GT(body_lines, 100);
    EXPECT_EQ(text.substr(text.size() - 2), "!\n");
    EXPECT_NE(text.find("x = 201, y = 201, rule = B/S:P201,201\n"), std::string::npos);
}

// The bound the renderer counts in its memory need holds for the longest texts there are: a
// checkerboard makes every run a single cell, and lone cells on every other row give many row ends
// and short rows.
TEST(RleFile, TextStaysWithinItsBound) {
    const int32_t sizes[] = {1, 3, 7, 201};
    for (int32_t n : sizes) {
        for (int pattern = 0; pattern < 2; ++pattern) {
            for (bool mirror : {false, true}) {
                OctantBuffer cells = alloc_octant(n);
                for (int32_t y = 0; y <= n / 2; ++y)
                    for (int32_t x = 0; x <= y; ++x)
                        cells[cell_index(x, y)] = pattern == 0 ? (x + y) % 2 == 0 : x == 0 && y % 2 == 0;
                uint8_t rule[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
                const PatternFacts facts = {n, rule, mirror, 1000000000000000};
                const std::string text = rle_pattern_text(cells, facts);
                free_octant(cells);
                EXPECT_LE(static_cast<int64_t>(text.size()), rle_text_bound(n))
                    << "n " << n << ", pattern " << pattern << ", mirror " << mirror;
            }
        }
    }
    // The bound grows with the cells: about one byte a cell, not many.
    EXPECT_LT(rle_text_bound(32767), int64_t{32767} * 32767 * 11 / 10);
}

// A text of many pieces (a random fill of 1023 x 1023 is some 800 KB): the file holds the pieces
// in order, the text rle_pattern_text gives, from a grid and from a byte octant alike; a sink that
// refuses a piece hears no more.
class RleFileWrite : public ScratchFolderTest {};

TEST_F(RleFileWrite, PiecesMakeTheWholeText) {
    Grid grid;
    ASSERT_TRUE(grid.allocate(1023));
    grid.set_mirror(true);
    grid.randomize(5);
    const std::string expected = rle_pattern_text(grid, 77);
    ASSERT_GT(expected.size(), size_t{4} << 16);
    std::string error;
    const std::string path = (folder_ / "grid.rle").string();
    ASSERT_TRUE(write_rle_file(path, grid, 77, &error)) << error;
    const std::vector<uint8_t> written = read_file(path);
    EXPECT_EQ(std::string(written.begin(), written.end()), expected);

    OctantBuffer cells = alloc_octant(1023);
    for (int32_t y = 0; y <= 511; ++y)
        for (int32_t x = 0; x <= y; ++x) cells[cell_index(x, y)] = grid.cell(x, y);
    const PatternFacts facts = {1023, grid.rule(), true, 77};
    const std::string octant_path = (folder_ / "octant.rle").string();
    ASSERT_TRUE(write_rle_file(octant_path, cells, facts, &error)) << error;
    free_octant(cells);
    EXPECT_EQ(read_file(octant_path), written);

    int pieces = 0;
    EXPECT_FALSE(write_rle_pattern(grid, 77, [&pieces](const char*, size_t) { return ++pieces < 2; }));
    EXPECT_EQ(pieces, 2) << "a refused piece is the last one handed on";
}

TEST(RleFile, B0) {
    uint8_t b0[10] = {1, 1};
    uint8_t plain[10] = {0, 1};
    EXPECT_FALSE(golly_continues_exactly(b0));
    EXPECT_TRUE(golly_continues_exactly(plain));
}

}  // namespace
