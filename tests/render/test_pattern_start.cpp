// Tests of the start from an RLE pattern: the round trip through the writer, the rule the file
// names, centring, symmetrizing, and every refusal of the reader as one table.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/grid.h"
#include "render/pattern_start.h"
#include "render/render.h"
#include "support/file_bytes.h"
#include "support/render_args.h"
#include "support/scratch_folder.h"

using namespace vexilant;

namespace {

namespace fs = std::filesystem;

class PatternStart : public ScratchFolderTest {
  protected:
    Grid app;  // the grid a pattern is read into

    std::string path(const std::string& name) { return (folder_ / name).string(); }

    // Renders "line -o name" from a fresh state; returns the exit code, the file in *bytes.
    int render(const std::string& line, const std::string& name, std::vector<uint8_t>* bytes,
               std::string* printed = nullptr) {
        std::vector<std::string> words = split_words(line);
        words.insert(words.end(), {"-o", path(name)});
        RenderOptions options = parse_render_words(words);
        EXPECT_TRUE(options.proceed) << line << ": " << options.error;
        // Capture starts after the options are parsed, so printed holds what the rendering itself
        // says. It has to be ended before the next call, as gtest allows one stderr capturer at a
        // time.
        testing::internal::CaptureStderr();
        const int code = render_picture(options);
        const std::string err = testing::internal::GetCapturedStderr();
        if (printed) *printed = err;
        *bytes = read_file(path(name));
        return code;
    }

    void write(const std::string& name, const std::string& text) { std::ofstream(path(name)) << text; }

    // The octant read from text into a grid of n with the given options, or "" with *error.
    bool load(const std::string& text, int32_t n, const std::string& line, std::string* error) {
        RenderOptions options = parse_render_line(line);
        app = Grid{};
        EXPECT_TRUE(app.allocate(n));
        app.set_rule_entries(options.rule.entries);
        app.set_mirror(options.rule.mirror);
        return start_from_pattern_text(text, "p.rle", options, &app, error);
    }
};

// Grows g generations, writes them as RLE, grows more from that file and compares with one direct
// run: in the first case 9 and then 6 against 15. Equal pictures mean the file lost nothing that
// the growth needs.
TEST_F(PatternStart, RoundTripThroughRleGivesTheSamePicture) {
    const struct {
        const char* grow;  // options of the run that writes the pattern
        int g, more;       // its generations, and the generations grown on from the pattern
    } cases[] = {
        {"-s 31 -r 12359", 9, 6},
        {"-s 31 -r 1357 -m", 7, 5},
        {"-s 45 -r 2345 -x 11", 3, 4},
        {"-s 45 -r 13579 -x 12 -m", 2, 8},
        {"-s 1", 0, 2},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> rle, from_pattern, direct;
        const std::string g = " -g " + std::to_string(c.g);
        ASSERT_EQ(render(std::string(c.grow) + g, "p.rle", &rle), 0);
        // Without -r the rule and mirror mode come from the file.
        const std::string s = std::string(c.grow).substr(0, std::string(c.grow).find(" -r"));
        // s is the part of grow before -r, -s 31 in the first case, so -x and -m are dropped as
        // well and the file has to make up for them. For -s 1 there is no -r, find gives npos and
        // the whole text is kept. Here -g counts from the pattern's generation, not from 0.
        ASSERT_EQ(render(s + " --pattern " + path("p.rle") + " -g " + std::to_string(c.more), "a.bmp",
                         &from_pattern),
                  0)
            << c.grow;
        ASSERT_EQ(render(std::string(c.grow) + " -g " + std::to_string(c.g + c.more), "b.bmp", &direct), 0);
        EXPECT_EQ(from_pattern, direct) << c.grow;
    }
}

TEST_F(PatternStart, RuleOptionWinsOverTheFilesRuleAndGollysOwnFilesAreCentred) {
    // Golly writes no position: the box is centred. A plus sign of five cells in B1/S0 (rule 1).
    const std::string plus = "x = 3, y = 3, rule = B1/S0\nbo$3o$bo!\n";
    std::string error;
    ASSERT_TRUE(load(plus, 7, "", &error)) << error;
    EXPECT_EQ(app.rule()[1], 1);
    EXPECT_EQ(app.rule()[2], 0);
    EXPECT_EQ(app.cell(0, 0), 1);
    EXPECT_EQ(app.cell(0, 1), 1);
    EXPECT_EQ(app.cell(1, 1), 0);
    ASSERT_TRUE(load(plus, 7, "-r 2", &error)) << error;
    EXPECT_EQ(app.rule()[1], 0);
    EXPECT_EQ(app.rule()[2], 1);
    // -r makes the file's rule irrelevant, even one that would be refused.
    ASSERT_TRUE(load("x = 1, y = 1, rule = B3/S23\no!\n", 7, "-r 5", &error)) << error;
    // A torus turns mirror mode on.
    ASSERT_TRUE(load("x = 1, y = 1, rule = B1/S0:T6,6\no!\n", 7, "", &error)) << error;
    EXPECT_TRUE(app.mirror());
    // --symmetrize: the union of the eight images of an L of three cells.
    ASSERT_TRUE(load("#CXRLE Pos=0,0\nx = 3, y = 2, rule = B1/S0\n2o$o!\n", 9, "--symmetrize", &error))
        << error;
    EXPECT_EQ(app.cell(0, 0), 1);
    EXPECT_EQ(app.cell(0, 1), 1);
    EXPECT_EQ(app.cell(1, 1), 0);
    EXPECT_EQ(app.cell(0, 2), 0);
}

// A pattern is centred by its box wherever its cells are: far from the origin (Life 1.06 cells at
// 2^41 and at the largest coordinate read, a macrocell root of level 45 or 62, whose corner is
// -2^44 or -2^61) it is placed as near it. A cell that is placed far off lies outside, and is named
// where it is.
TEST_F(PatternStart, FarOffCellsAreCentredByTheirBox) {
    auto plus_at = [](int64_t x, int64_t y) {
        std::string text = "#Life 1.06\n#R B1/S0\n";
        for (const auto& [dx, dy] : {std::pair{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}})
            text += std::to_string(x + dx) + " " + std::to_string(y + dy) + "\n";
        return text;
    };
    auto one_cell_at_level = [](int level) {
        std::string text = "[M2] (golly 3.3)\n#R B1/S0\n*$\n";
        for (int l = 4; l <= level; ++l) text += std::to_string(l) + " " + std::to_string(l - 3) + " 0 0 0\n";
        return text;
    };
    const int64_t far = int64_t{1} << 41, largest = 999999999999999998;
    for (const std::string& text : {plus_at(far, -far), plus_at(-largest, largest), plus_at(far + 7, 3)}) {
        std::string error;
        ASSERT_TRUE(load(text, 5, "", &error)) << text << error;
        EXPECT_EQ(app.cell(0, 0), 1) << text;
        EXPECT_EQ(app.cell(0, 1), 1) << text;
        EXPECT_EQ(app.cell(1, 1), 0) << text;
        EXPECT_EQ(app.cell(0, 2), 0) << text;
    }
    for (int level : {42, 45, 62}) {
        std::string error;
        ASSERT_TRUE(load(one_cell_at_level(level), 3, "", &error)) << "level " << level << ": " << error;
        EXPECT_EQ(app.cell(0, 0), 1) << "level " << level;
        EXPECT_EQ(app.cell(0, 1), 0) << "level " << level;
    }
    std::string error;
    EXPECT_FALSE(load("#CXRLE Pos=999999999999999999,-999999999999999999\nx = 1, y = 1, rule = B1/S0\no!\n",
                      5, "", &error));
    EXPECT_EQ(
        error.rfind("p.rle: the live cell at (999999999999999999, -999999999999999999) lies outside", 0), 0u)
        << error;
}

TEST_F(PatternStart, RefusalsSayWhatIsWrongAndWhere) {
    const struct {
        const char* text;
        int32_t grid;
        const char* error;
    } cases[] = {
        {"", 7, "p.rle: no header line 'x = W, y = H, rule = R': this is not an RLE pattern"},
        {"#C only a comment\n", 7,
         "p.rle: no header line 'x = W, y = H, rule = R': this is not an RLE pattern"},
        {"hello\no!\n", 7,
         "p.rle: line 1: 'hello' is neither an RLE header 'x = W, y = H, rule = R' nor the start of another "
         "pattern format; the patterns read are RLE, plaintext (.cells), Life 1.05, Life 1.06 and two-state "
         "macrocell, gzip-compressed or not"},
        {"#MCell\n#GAME Life\n", 7,
         "p.rle: this is an MCell pattern, which is not read: the patterns read are RLE, plaintext (.cells), "
         "Life 1.05, Life 1.06 and two-state macrocell, gzip-compressed or not"},
        {"x = 3\no!\n", 7, "p.rle: line 1: the header 'x = 3' does not give both x and y"},
        {"x = -3, y = 3\no!\n", 7, "p.rle: line 1: the pattern's x = '-3' is not a size"},
        {"x = 3q, y = 3\no!\n", 7, "p.rle: line 1: the pattern's x = '3q' is not a size"},
        {"#CXRLE Pos=1\nx = 1, y = 1\no!\n", 7,
         "p.rle: line 1: the position '1' of the #CXRLE line is not two numbers x,y"},
        {"#CXRLE Gen=-4\nx = 1, y = 1\no!\n", 7,
         "p.rle: line 1: the generation '-4' of the #CXRLE line is not a count from 0 to "
         "18446744073709551615"},
        {"x = 1, y = 1, rule = B3/S23\no!\n", 7,
         "p.rle: the rule 'B3/S23' is no block-sum rule: a dead cell with 4 live neighbours and a live cell "
         "with 3 have the same block sum, so B4 and S3 come together or not at all (-r gives the rule to use "
         "instead)"},
        {"x = 1, y = 1\no!\n", 7,
         "p.rle: the file names no rule, so it is Golly's default B3/S23; the rule 'B3/S23' is no block-sum "
         "rule: a dead cell with 4 live neighbours and a live cell with 3 have the same block sum, so B4 and "
         "S3 "
         "come together or not at all (-r gives the rule to use instead)"},
        {"x = 1, y = 1, rule = B1/S\no!\n", 7,
         "p.rle: the rule 'B1/S' is no block-sum rule: a dead cell with 1 live neighbour and a live cell "
         "with 0 "
         "have the same block sum, so B1 and S0 come together or not at all (-r gives the rule to use "
         "instead)"},
        {"x = 1, y = 1, rule = LifeHistory\no!\n", 7,
         "p.rle: the rule 'LifeHistory' is not a two-state B/S rule of the eight neighbours (such as B3/S23) "
         "(-r gives the rule to use instead)"},
        {"x = 1, y = 1, rule = \no!\n", 7, "p.rle: line 1: the rule is empty (Golly refuses an empty rule)"},
        {"x = 1, y = 1, rule = B1/S0:X7,7\no!\n", 7,
         "p.rle: line 1: the grid ':X7,7' of the rule is neither a bounded plane (P) nor a torus (T)"},
        {"x = 1, y = 1, rule = B1/S0:K7,7\no!\n", 7,
         "p.rle: the grid ':K7,7' of the rule is a Klein bottle: a symmetric grid is a bounded plane (P) or, "
         "in "
         "mirror mode, a torus (T)"},
        {"x = 1, y = 1, rule = B1/S0:Pabc\no!\n", 7,
         "p.rle: line 1: the grid ':Pabc' of the rule gives no width: write it as PW,H"},
        {"x = 1, y = 1, rule = B1/S0:P7x\no!\n", 7,
         "p.rle: line 1: the grid ':P7x' of the rule has 'x' after its size, which Golly does not read"},
        {"x = 1, y = 1, rule = B1/S0:T40+3,40\no!\n", 7,
         "p.rle: the grid ':T40+3,40' of the rule is a shifted torus, whose edges meet displaced: no "
         "symmetric "
         "grid is one"},
        {"x = 1, y = 1, rule = B1/S0:T40,30\no!\n", 7,
         "p.rle: the grid ':T40,30' of the rule is 40 x 30: a symmetric grid is square"},
        {"x = 1, y = 1, rule = B1/S0:T0,40\no!\n", 7,
         "p.rle: the grid ':T0,40' of the rule is 0 x 40 (unbounded one way): a symmetric grid is square"},
        {"x = 1, y = 1, rule = B1/S0:T99999999999,1\no!\n", 7,
         "p.rle: the grid ':T99999999999,1' of the rule is 2000000000 x 1: a symmetric grid is square"},
        {"x = 1, y = 1, rule = B1/S0\n\nB!\n", 7,
         "p.rle: line 3: the multi-state letter 'B': only two-state patterns (b and o) can be read"},
        {"x = 1, y = 1, rule = B1/S0\nz!\n", 7,
         "p.rle: line 2: the character 'z' has no meaning in a pattern"},
        {"x = 1, y = 1, rule = B1/S0\n\x1b[2Jo!\n", 7,
         "p.rle: line 2: the character '\\x1B' has no meaning in a pattern"},
        {"x = 1, y = 1, rule = B1/S0\n99999999999o!\n", 7, "p.rle: line 2: a count above 2147483647"},
        {"x = 9, y = 1, rule = B1/S0\no!\n", 7,
         "p.rle: the pattern of 9 x 1 cells is larger than the grid of 7 x 7 (give a larger -s)"},
        {"#CXRLE Pos=3,0\nx = 1, y = 1, rule = B1/S0\no!\n", 5,
         "p.rle: the live cell at (3, 0) lies outside the grid of 5 x 5 (the file's coordinates, as Golly "
         "shows "
         "them; the grid's centre is at (0, 0)) (give a larger -s)"},
        // Golly puts the top-left cell of a file without a position at (0, 0); the grid's centre
        // is then the box's centre.
        {"x = 3, y = 3, rule = B1/S0\n2o$3o$o!\n", 7,
         "p.rle: the pattern does not keep the eight symmetries of the square: the live cell at (0, 0) has a "
         "dead mirror image at (2, 0) (the file's coordinates, as Golly shows them; the grid's centre is at "
         "(1, 1)) (--symmetrize joins the eight images)"},
        {"#CXRLE Pos=-2,-2\nx = 5, y = 5, rule = B1/S0\no3bo2$2bo2$o!\n", 7,
         "p.rle: the pattern does not keep the eight symmetries of the square: the live cell at (-2, -2) has "
         "a "
         "dead mirror image at (2, 2) (the file's coordinates, as Golly shows them; the grid's centre is at "
         "(0, 0)) (--symmetrize joins the eight images)"},
        {"#Life 1.06\n0 0\n1 x\n", 7, "p.rle: line 3: '1 x' is not a cell x y of two whole numbers"},
        // Twenty digits pass any int64_t: refused, not wrapped round.
        {"#Life 1.06\n0 0\n99999999999999999999 0\n", 7,
         "p.rle: line 3: '99999999999999999999 0' is not a cell x y of two whole numbers"},
        {"[M2] (golly 3.3)\n#R B1/S0\n1 0 0 0 1\n", 7,
         "p.rle: line 3: the macrocell line '1 0 0 0 1' is a node of a multi-state pattern: only two-state "
         "patterns can be read"},
        {"[M2] (golly 3.3)\n#R B1/S0\n*$\n4 0 0 0 2\n", 7,
         "p.rle: line 4: the macrocell line '4 0 0 0 2' names node 2, which does not come before it"},
        {"\x89PNG\r\n\x1a\n", 7,
         "p.rle: this is a PNG picture, which is not read: the patterns read are RLE, plaintext (.cells), "
         "Life "
         "1.05, Life 1.06 and two-state macrocell, gzip-compressed or not"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(load(c.text, c.grid, "", &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // Whatever was counted before the refusal, every cell is left dead.
        EXPECT_EQ(app.population(), 0) << c.text;
    }
}

TEST_F(PatternStart, ARefusedPatternEndsTheRunWithOneAndAMissingFileIsNamed) {
    write("bad.rle", "x = 1, y = 1\nz!\n");
    std::vector<uint8_t> bytes;
    std::string printed;
    EXPECT_EQ(render("--pattern " + path("bad.rle"), "x.bmp", &bytes, &printed), 1);
    EXPECT_EQ(printed, "vexilant-render: " + path("bad.rle") +
                           ": line 2: the character 'z' has no meaning in a pattern\n");
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(render("--pattern " + path("none.rle"), "x.bmp", &bytes, &printed), 1);
    EXPECT_EQ(printed, "vexilant-render: cannot read " + path("none.rle") + ": No such file or directory\n");
    // Long comments do not make a small pattern too large; a NUL byte (a stream such as /dev/zero)
    // ends the reading at once.
    write("commented.rle",
          std::string(2 << 20, '#').replace(1, 1, "\n") + "\nx = 1, y = 1, rule = B1/S0\no!\n");
    EXPECT_EQ(render("-s 41 --pattern " + path("commented.rle"), "x.bmp", &bytes, &printed), 0) << printed;
    std::ofstream(path("zeros.rle"), std::ios::binary) << std::string(1 << 20, '\0');
    EXPECT_EQ(render("-s 5 --pattern " + path("zeros.rle"), "y.bmp", &bytes, &printed), 1);
    EXPECT_EQ(printed, "vexilant-render: " + path("zeros.rle") + ": a NUL byte: this is no pattern text\n");
    EXPECT_TRUE(bytes.empty());
    RenderOptions both = parse_render_line("--pattern a.rle -x 3");
    EXPECT_FALSE(both.proceed);
    EXPECT_NE(both.error.find("--seed and --pattern each give the start: choose one"), std::string::npos);
}

// Only a torus of N - 1 is the mirror grid of N: another size is read, and said on stderr.
TEST_F(PatternStart, ATorusOfAnotherSizeIsWarnedOfUnlessQuiet) {
    std::vector<uint8_t> rle, picture;
    ASSERT_EQ(render("-s 11 -g 3 -m", "t.rle", &rle), 0);
    const struct {
        const char* line;
        bool warned;
    } cases[] = {
        {"-s 11", false},
        {"-s 31", true},
        {"-s 31 -q", false},
    };
    for (const auto& c : cases) {
        std::string printed;
        // The exit code is 0 in all three cases: a torus of another size is worth a warning, and
        // the render goes on with the grid of -s.
        EXPECT_EQ(render(std::string(c.line) + " --pattern " + path("t.rle"), "a.bmp", &picture, &printed),
                  0);
        const bool warned =
            printed.find("the pattern's torus T10,10 is not the grid's of 31 cells (T30,30)") !=
            std::string::npos;
        EXPECT_EQ(warned, c.warned) << c.line << " said: " << printed;
        // A case without the warning must print nothing at all, so an unrelated message fails it
        // as well.
        if (!c.warned) {
            EXPECT_EQ(printed, "") << c.line;
        }
    }
}

}  // namespace

namespace {

// The file's own grid is the grid without -s; another -s is warned of; the count goes on from
// the file's generation, and no -g takes the pattern as it is.
TEST_F(PatternStart, TheFilesGridAndGenerationCarryOver) {
    std::vector<uint8_t> rle, again, direct;
    std::string printed;
    ASSERT_EQ(render("-s 255 -r 1357 -g 140", "p255.rle", &rle, &printed), 0);
    ASSERT_EQ(render("--pattern " + path("p255.rle"), "back.rle", &again, &printed), 0) << printed;
    EXPECT_EQ(again, rle);  // the same grid, cells, rule and generation
    ASSERT_EQ(render("--pattern " + path("p255.rle") + " -g 5", "more.rle", &again, &printed), 0);
    ASSERT_EQ(render("-s 255 -r 1357 -g 145", "direct.rle", &direct, &printed), 0);
    EXPECT_EQ(again, direct);
    const std::string text(again.begin(), again.end());
    EXPECT_NE(text.find("#CXRLE Pos=-127,-127 Gen=145\n"), std::string::npos) << text;

    // A torus of 40 is the mirror grid of 41.
    ASSERT_EQ(render("-s 41 -r 135m -g 7", "t.rle", &rle, &printed), 0);
    ASSERT_EQ(render("--pattern " + path("t.rle"), "t2.rle", &again, &printed), 0) << printed;
    EXPECT_EQ(again, rle);

    write("p21.rle", "x = 1, y = 1, rule = B1/S0:P21,21\no!\n");
    EXPECT_EQ(render("-s 41 --pattern " + path("p21.rle"), "w.bmp", &again, &printed), 0);
    EXPECT_EQ(printed, "vexilant-render: warning: " + path("p21.rle") +
                           ": the pattern's bounded plane P21,21 is not the grid's of 41 cells (P41,41): the "
                           "grid's bounded plane is used, and the growth differs from Golly's\n");
    ASSERT_EQ(render("--pattern " + path("p21.rle") + " -g 3", "p21.bmp", &again, &printed), 0);
    ASSERT_EQ(render("-s 21 -r 1 -g 3", "c21.bmp", &direct, &printed), 0);
    EXPECT_EQ(again, direct);

    // A grid larger than any grid is not taken: the default grid is, and the difference is said.
    write("p40001.rle", "x = 1, y = 1, rule = B1/S0:P40001,40001\no!\n");
    ASSERT_EQ(render("--pattern " + path("p40001.rle") + " -g 3", "big.bmp", &again, &printed), 0);
    EXPECT_NE(printed.find("bounded plane P40001,40001 is not the grid's of 127 cells"), std::string::npos)
        << printed;
    ASSERT_EQ(render("-r 1 -g 3", "c127.bmp", &direct, &printed), 0);
    EXPECT_EQ(again, direct);

    const struct {
        const char* suffix;
        const char* reason;
    } refused[] = {
        {"P40,40",
         "the grid ':P40,40' of the rule has an even side: a symmetric grid has a centre cell and an odd "
         "side "
         "(give the grid's size with -s)"},
        {"T41,41",
         "the grid ':T41,41' of the rule is a torus of an odd side: the mirror grid of N cells (N odd) is "
         "the "
         "torus of N - 1 (give the grid's size with -s)"},
    };
    for (const auto& r : refused) {
        write("r.rle", std::string("x = 1, y = 1, rule = B1/S0:") + r.suffix + "\no!\n");
        EXPECT_EQ(render("--pattern " + path("r.rle"), "r.bmp", &again, &printed), 1);
        EXPECT_EQ(printed, "vexilant-render: " + path("r.rle") + ": " + r.reason + "\n");
    }
}

}  // namespace
