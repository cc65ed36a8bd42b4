// Tests of the batch renderer: its options and the BMP file it grows from the centre cell.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/cell_picture.h"
#include "engine/octant_store.h"
#include "engine/rule_notation.h"
#include "engine/user_values.h"
#include "output/picture_file.h"
#include "render/render.h"
#include "render/render_options.h"
#include "render/rule_atlas.h"
#include "support/file_bytes.h"
#include "support/render_args.h"
#include "support/scratch_folder.h"

using namespace vexilant;

namespace {

namespace fs = std::filesystem;

// Appends the value low byte first, the byte order of BMP fields, whatever the order of the host.
// 62 becomes 3E 00 00 00.
void put_u32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The BMP file of a 5 x 5 picture, built here field by field from the file layout; rows are given
// top row first, as they look, and stored bottom row first with three zero padding bytes.
std::vector<uint8_t> expected_bmp_5x5(const char* const rows[5], uint32_t color0, uint32_t color1) {
    // The bytes are written out by hand, without calling the renderer's own writer, so a layout
    // mistake there cannot also slip into the expected file.
    std::vector<uint8_t> out = {'B', 'M'};
    // The file size is 102. The pixels start at 62, after 14 bytes of file header, 40 of info
    // header and two palette entries of 4 bytes. Then come 5 rows of 8 bytes, each 5 pixels and 3
    // of padding.
    put_u32(out, 62 + 8 * 5);
    put_u32(out, 0);
    put_u32(out, 62);
    // Info header size, width and height. A positive height is what declares the rows to be stored
    // bottom row first.
    for (uint32_t field : {40u, 5u, 5u}) put_u32(out, field);
    // Two 16-bit fields, low byte first: 1 plane and 8 bits per pixel.
    out.insert(out.end(), {1, 0, 8, 0});
    // No compression, 40 bytes of pixels, no resolution given, 2 palette colours used and 0 for
    // the important ones. A colour 0xRRGGBB written low byte first comes out as blue, green, red,
    // 0, which is the order of a BMP palette entry.
    for (uint32_t field : {0u, 40u, 0u, 0u, 2u, 0u, color0, color1}) put_u32(out, field);
    for (int row = 4; row >= 0; --row) {
        for (int x = 0; x < 5; ++x) out.push_back(rows[row][x] == '#' ? 1 : 0);
        // BMP rows are padded to a multiple of four bytes, so 5 pixels take 8.
        out.insert(out.end(), {0, 0, 0});
    }
    return out;
}

// One command line and the options expected from it. The rule holds the digits alone, since the m
// of mirror mode is expected in its own field, and colours are 0xRRGGBB.
struct OptionCase {
    std::vector<std::string> words;
    int32_t grid;
    const char* rule;
    bool mirror;
    uint32_t color0;
    uint32_t color1;
    int32_t generations;
    const char* output;
};

// Brackets keep word boundaries visible in a failure message: an empty argument shows as [-r][],
// and a file name with spaces stays one unit.
std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += "[" + word + "]";
    return line;
}

TEST(RenderOptions, ReadsTheGridRuleColoursGenerationsAndFile) {
    // Without -g the count is half the grid size, rounded down: 127 gives 63 and 9 gives 4. An
    // even size goes up to the next odd one, so 128 gives 129 and then 64 generations. An option
    // that needs a value takes the next word even if it starts with a dash, as in "-1 -255" and
    // "-o -s". Inverting exchanges the two colours, including ones given by -0 or -1.
    const OptionCase cases[] = {
        {{}, 127, "12359", false, 0x000000, 0xFFFFFF, 63, "out.bmp"},
        {{"-s", "5"}, 5, "12359", false, 0x000000, 0xFFFFFF, 2, "out.bmp"},
        {{"-s", "128"}, 129, "12359", false, 0x000000, 0xFFFFFF, 64, "out.bmp"},
        {{"--size=009"}, 9, "12359", false, 0x000000, 0xFFFFFF, 4, "out.bmp"},
        {{"-g", "10", "-s", "9"}, 9, "12359", false, 0x000000, 0xFFFFFF, 10, "out.bmp"},
        {{"-s9", "-g3"}, 9, "12359", false, 0x000000, 0xFFFFFF, 3, "out.bmp"},
        {{"--generations", "0"}, 127, "12359", false, 0x000000, 0xFFFFFF, 0, "out.bmp"},
        {{"--gen=7"}, 127, "12359", false, 0x000000, 0xFFFFFF, 7, "out.bmp"},
        {{"-mi"}, 127, "12359", true, 0xFFFFFF, 0x000000, 63, "out.bmp"},
        {{"--mirror", "--invert"}, 127, "12359", true, 0xFFFFFF, 0x000000, 63, "out.bmp"},
        {{"-r", "1357", "-0", "#f00", "-1", "-255"}, 127, "1357", false, 0xFF0000, 0xFF0000, 63, "out.bmp"},
        {{"-0", "#8", "-1", "0x80"}, 127, "12359", false, 0x888888, 0x808080, 63, "out.bmp"},
        {{"--rule=4567m", "--color0=#8", "--color1", "0x123"},
         127,
         "4567",
         true,
         0x888888,
         0x112233,
         63,
         "out.bmp"},
        {{"-r", ""}, 127, "", false, 0, 0xFFFFFF, 63, "out.bmp"},
        // Only which digits occur counts, however long the text.
        {{"-r", "0123456789012345678M"}, 127, "0123456789", true, 0, 0xFFFFFF, 63, "out.bmp"},
        {{"-0#123", "-i", "-o", "pic.bmp"}, 127, "12359", false, 0xFFFFFF, 0x112233, 63, "pic.bmp"},
        {{"-o", "a folder/with spaces.bmp", "-s", "3"},
         3,
         "12359",
         false,
         0,
         0xFFFFFF,
         1,
         "a folder/with spaces.bmp"},
        {{"--output=-"}, 127, "12359", false, 0, 0xFFFFFF, 63, "-"},
        {{"-o", "-s"}, 127, "12359", false, 0, 0xFFFFFF, 63, "-s"},
        {{"-s", "7", "--"}, 7, "12359", false, 0, 0xFFFFFF, 3, "out.bmp"},
    };
    for (const OptionCase& c : cases) {
        RenderOptions options = parse_render_words(c.words);
        EXPECT_TRUE(options.proceed) << joined(c.words) << ": " << options.error;
        EXPECT_EQ(options.grid_size, c.grid) << joined(c.words);
        // The rule's text is made with mirror off, so it can be compared with plain digits. The
        // mirror flag has its own check below.
        EXPECT_EQ(rule_choice_text({options.rule.entries, false}), c.rule) << joined(c.words);
        EXPECT_EQ(options.rule.mirror, c.mirror) << joined(c.words);
        EXPECT_EQ(options.color0, c.color0) << joined(c.words);
        EXPECT_EQ(options.color1, c.color1) << joined(c.words);
        EXPECT_EQ(options.generations, c.generations) << joined(c.words);
        EXPECT_EQ(options.output_path, c.output) << joined(c.words);
    }
}

// Golly's B/S notation is read as the block-sum rule it is, by -r and in --rules.
TEST(RenderOptions, RulesInBsNotation) {
    // A block sum counts the cell itself, so Bn stands for sum n and Sn for sum n + 1. B1235 gives
    // 1, 2, 3 and 5, and S01248 gives 1, 2, 3, 5 and 9, together 12359. Sum 9 can come only from
    // S8, as a dead cell has at most 8 live neighbours. In the form without letters the survival
    // digits stand first: 0246/1357 is S0246 with B1357.
    for (const auto& [text, digits] :
         {std::pair{"B1235/S01248", "12359"}, {"b1357s0246", "1357"}, {"0246/1357", "1357"}, {"B/S", ""}}) {
        const RenderOptions options = parse_render_words({"-r", text});
        EXPECT_TRUE(options.proceed) << text << ": " << options.error;
        EXPECT_EQ(rule_choice_text(options.rule), digits) << text;
        EXPECT_TRUE(options.rule_given);
    }
    const RenderOptions listed = parse_render_words({"--atlas", "--rules", "B1235/S01248,135,b1357s0246"});
    ASSERT_TRUE(listed.proceed) << listed.error;
    // An assertion that stops the test, because the lines below index into the list.
    ASSERT_EQ(listed.rules.size(), 3u);
    // Bit n of the entries stands for block sum n. Here bits 1, 2, 3, 5 and 9 are set, and below
    // bits 1, 3, 5 and 7.
    EXPECT_EQ(listed.rules[0].entries, 0b1000101110);
    EXPECT_EQ(listed.rules[2].entries, 0b0010101010);
    // S2 and B3 agree on sum 3, but S3 needs sum 4 to give a live cell while the missing B4 needs
    // it to give a dead one.
    const RenderOptions refused = parse_render_words({"--atlas", "--rules", "B3/S23"});
    EXPECT_NE(refused.error.find("no block-sum rule"), std::string::npos) << refused.error;
}

TEST(RenderOptions, SeedJobsVerboseAndQuiet) {
    struct FlagCase {
        std::vector<std::string> words;
        // Kept apart from the seed because 0 is a valid seed: "-x0" must ask for a random start,
        // while no -x at all leaves the seed 0 with the flag off.
        bool random_start;
        uint64_t seed;
        int jobs;
        bool verbose, quiet;
    };
    // The largest seed, 2^64 - 1, has to survive unchanged. Jobs 0 means that no count was chosen,
    // and verbose and quiet do not cancel each other in the parsed options.
    const FlagCase cases[] = {
        {{}, false, 0, 0, false, false},
        {{"-x", "42"}, true, 42, 0, false, false},
        {{"--seed=18446744073709551615"}, true, UINT64_MAX, 0, false, false},
        {{"-x0", "-j", "3"}, true, 0, 3, false, false},
        {{"--jobs=1024", "-vq"}, false, 0, 1024, true, true},
        {{"--verbose", "--quiet"}, false, 0, 0, true, true},
    };
    for (const FlagCase& c : cases) {
        RenderOptions options = parse_render_words(c.words);
        ASSERT_TRUE(options.proceed) << joined(c.words) << ": " << options.error;
        EXPECT_EQ(options.random_start, c.random_start) << joined(c.words);
        EXPECT_EQ(options.random_seed, c.seed) << joined(c.words);
        EXPECT_EQ(options.jobs, c.jobs) << joined(c.words);
        EXPECT_EQ(options.verbose, c.verbose) << joined(c.words);
        EXPECT_EQ(options.quiet, c.quiet) << joined(c.words);
    }
    // A given job count is used as it stands. The default may differ between machines, so only its
    // lower bound of one is checked.
    EXPECT_EQ(render_job_count(parse_render_line("-j 5")), 5);
    EXPECT_GE(render_job_count(parse_render_line("")), 1);
}

TEST(RenderOptions, HelpVersionAndRefusalsEndTheRun) {
    struct RefusedCase {
        std::vector<std::string> words;
        int exit_code;
        const char* error_line;  // the first line after "vexilant-render: ", or "" for none
    };
    // Words are read from left to right and the first that ends the run decides: --help wins over
    // the -Z after it, and 'pic' is refused before -m is read. Letters in a cluster are taken one
    // by one, so "-mp" fails at p. A long name may be shortened while it fits one option only:
    // --color fits both --color0 and --color1, while --colour fits none. Malformed numbers and
    // numbers out of range get different messages.
    const RefusedCase cases[] = {
        {{"-h"}, 0, ""},
        {{"-s", "5", "--help", "-Z"}, 0, ""},
        {{"--version"}, 0, ""},
        {{"-Z"}, 1, "invalid option -- 'Z'"},
        {{"-mp", "5"}, 1, "invalid option -- 'p'"},
        {{"--mirror", "-Zq"}, 1, "invalid option -- 'Z'"},
        {{"--colour=1"}, 1, "unrecognized option '--colour=1'"},
        {{"--color=1"}, 1, "option '--color=1' is ambiguous"},
        {{"--mirror=yes"}, 1, "option '--mirror' doesn't allow an argument"},
        {{"-o"}, 1, "option requires an argument -- 'o'"},
        {{"-vs"}, 1, "option requires an argument -- 's'"},
        {{"--output"}, 1, "option '--output' requires an argument"},
        {{"out.bmp"}, 1, "extra operand 'out.bmp'"},
        {{"-s", "5", "pic", "-m"}, 1, "extra operand 'pic'"},
        {{"--", "-s"}, 1, "extra operand '-s'"},
        {{"-g", "1x"}, 1, "invalid number of generations '1x'"},
        {{"-g", "-1"}, 1, "invalid number of generations '-1': it goes from 0 to 18446744073709551615"},
        {{"-g", "18446744073709551616"},
         1,
         "invalid number of generations '18446744073709551616': it goes from 0 to 18446744073709551615"},
        {{"-g", ""}, 1, "invalid number of generations ''"},
        {{"-g", " 5"}, 1, "invalid number of generations ' 5'"},
        {{"-s", "0x7f"}, 1, "invalid size '0x7f'"},
        {{"-s", "-5"}, 1, "size '-5' out of range: the grid is 1 to 32767 cells across"},
        {{"-s", "0"}, 1, "size '0' out of range: the grid is 1 to 32767 cells across"},
        {{"-s", "99999999999999999999999"},
         1,
         "size '99999999999999999999999' out of range: the grid is 1 to 32767 cells across"},
        {{"-r", "abc"},
         1,
         "invalid rule 'abc': a rule is the digits 0 to 9 of the block sums that give a live cell, and m for "
         "mirror mode, or Golly's B/S notation"},
        {{"-r", "B3/S23"},
         1,
         "invalid rule 'B3/S23': no block-sum rule: a dead cell with 4 live neighbours and a live "
         "cell with 3 have the same block sum, so B4 and S3 come together or not at all"},
        {{"-r", "B3/S23/2"},
         1,
         "invalid rule 'B3/S23/2': a rule is the digits 0 to 9 of the block sums that give a live cell, and "
         "m "
         "for mirror mode, or Golly's B/S notation"},
        {{"-r", "13m5m"}, 1, "invalid rule '13m5m': the m of mirror mode is given more than once"},
        {{"-r", "12 3"},
         1,
         "invalid rule '12 3': a rule is the digits 0 to 9 of the block sums that give a live cell, and m "
         "for mirror mode, or Golly's B/S notation"},
        {{"-0", "#12345g"}, 1, "invalid colour '#12345g': write #rgb, #rrggbb, 0xrrggbb or a decimal number"},
        {{"-1", "#1234567"},
         1,
         "invalid colour '#1234567': write #rgb, #rrggbb, 0xrrggbb or a decimal number"},
        {{"-1", "16777216"},
         1,
         "colour '16777216' out of range: a colour as a number goes from 0 to 16777215 (0xFFFFFF)"},
        {{"-0", "#"}, 1, "invalid colour '#': write #rgb, #rrggbb, 0xrrggbb or a decimal number"},
        {{"-0", "#12345"}, 1, "invalid colour '#12345': write #rgb, #rrggbb, 0xrrggbb or a decimal number"},
        {{"-1", "0x1234"}, 1, "invalid colour '0x1234': write #rgb, #rrggbb, 0xrrggbb or a decimal number"},
        {{"-x", "18446744073709551616"},
         1,
         "invalid seed '18446744073709551616': a seed is a number from 0 to 18446744073709551615"},
        {{"-x", "-1"}, 1, "invalid seed '-1': a seed is a number from 0 to 18446744073709551615"},
        {{"-x", "7\x01"}, 1, "invalid seed '7\\x01': a seed is a number from 0 to 18446744073709551615"},
        {{"-j", "-1"}, 1, "invalid number of jobs '-1': it goes from 0 to 1024 (0: the default)"},
        {{"-o", ""}, 1, "the output file name is empty"},
    };
    for (const RefusedCase& c : cases) {
        RenderOptions options = parse_render_words(c.words);
        EXPECT_FALSE(options.proceed) << joined(c.words);
        EXPECT_EQ(options.exit_code, c.exit_code) << joined(c.words);
        // Help and version also stop the run, but with exit code 0 and no error text.
        if (*c.error_line == '\0') {
            EXPECT_EQ(options.error, "") << joined(c.words);
        } else {
            // The whole text is compared, so the program name in front and the hint at the end are
            // part of what the parser must produce.
            EXPECT_EQ(options.error, std::string("vexilant-render: ") + c.error_line +
                                         "\nTry 'vexilant-render --help' for more information.\n")
                << joined(c.words);
        }
    }
    EXPECT_TRUE(parse_render_line("-h").show_usage);
    EXPECT_TRUE(parse_render_line("--version").show_version);
    EXPECT_STREQ(render_version_text, "vexilant-render " VEXILANT_VERSION "\n");
    const std::string usage = render_usage_text();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The same form is used further down for printed messages.
    EXPECT_EQ(usage.rfind("usage: vexilant-render [OPTION]...\n", 0), 0u);
    for (const char* name : {"--size=SIZE", "--rule=RULE", "--mirror", "--color0=COLOR", "--color1=COLOR",
                             "--invert", "--generations=COUNT", "--output=FILE", "--seed=SEED", "--jobs=N",
                             "--verbose", "--quiet", "--help", "--version"})
        EXPECT_NE(usage.find(name), std::string::npos) << name;
}

// Runs the whole path from command line words through the parser and the renderer to the bytes on
// disk, inside the scratch folder.
class Render : public ScratchFolderTest {
  protected:
    // Parses "text -o <folder>/out.bmp", renders, and returns the file's bytes.
    std::vector<uint8_t> render(const std::string& text, int* exit_code) {
        // The path is added after splitting, as a word of its own, so a space in the scratch
        // folder's name cannot break it up.
        std::vector<std::string> words = split_words(text);
        words.push_back("-o");
        words.push_back((folder_ / "out.bmp").string());
        RenderOptions options = parse_render_words(words);
        // This cannot be an ASSERT, which needs a function returning void. A refused command line
        // is recorded as a failure and the code goes on.
        EXPECT_TRUE(options.proceed) << options.error;
        *exit_code = render_picture(options);
        // Calls within one test share this file name, so the bytes belong to the latest render
        // only if its exit code was 0.
        return read_file(folder_ / "out.bmp");
    }
};

// Rule 12359 from the centre cell: generation 1 is the 3 x 3 block (every sum 1); in generation 2
// the centre has 9, its neighbours 4 or 6, and the edge cells 1, 2 or 3.
TEST_F(Render, GrowsTheCentreCellAndWritesTheViewersFile) {
    struct PictureCase {
        const char* text;
        const char* rows[5];
        uint32_t color0, color1;
    };
    // Generation 3 follows from the ring of generation 2: a corner sees 3 live cells and lives,
    // the cell beside it sees 4 and dies, the centre sees only itself. Rule 2 dies at once because
    // the first sums are all 0 or 1. In mirror mode the row beyond the edge repeats the row just
    // inside it, so the middle cell of the top row counts the three live cells of row 1 twice and
    // gets 6.
    const PictureCase cases[] = {
        {"-s 5 -g 0", {".....", ".....", "..#..", ".....", "....."}, 0x000000, 0xFFFFFF},
        {"-s 5 -g 1", {".....", ".###.", ".###.", ".###.", "....."}, 0x000000, 0xFFFFFF},
        {"-s 5", {"#####", "#...#", "#.#.#", "#...#", "#####"}, 0x000000, 0xFFFFFF},
        {"-s 4 -g 2 -0 #123456 -1 #abcdef",
         {"#####", "#...#", "#.#.#", "#...#", "#####"},
         0x123456,
         0xABCDEF},
        {"-s 5 -g 2 -i", {"#####", "#...#", "#.#.#", "#...#", "#####"}, 0xFFFFFF, 0x000000},
        {"-s 5 -g 3", {"#.#.#", ".....", "#.#.#", ".....", "#.#.#"}, 0x000000, 0xFFFFFF},
        {"-s 5 -g 1 -r 2", {".....", ".....", ".....", ".....", "....."}, 0x000000, 0xFFFFFF},
        // Mirror mode: the edge cells of generation 2 see the block reflected, sums 4 and 6.
        {"-s 5 -g 2 -m", {".....", ".....", "..#..", ".....", "....."}, 0x000000, 0xFFFFFF},
        {"-s 5 -g 3 -r 12359m", {".....", ".###.", ".###.", ".###.", "....."}, 0x000000, 0xFFFFFF},
    };
    for (const PictureCase& c : cases) {
        // Starts at a value that is not success, so the check below passes only if the render has
        // set it.
        int exit_code = -1;
        std::vector<uint8_t> bytes = render(c.text, &exit_code);
        EXPECT_EQ(exit_code, 0) << c.text;
        EXPECT_EQ(bytes, expected_bmp_5x5(c.rows, c.color0, c.color1)) << c.text;
    }
}

TEST_F(Render, DefaultGrowthOfTheDefaultGridIsTheViewersStartUp) {
    int exit_code = -1;
    std::vector<uint8_t> grown = render("", &exit_code);
    ASSERT_EQ(exit_code, 0);
    // 62 bytes of headers and palette plus 127 rows of 128 bytes make 16318. The loop below relies
    // on this size for its indexing.
    ASSERT_EQ(grown.size(), 16318u);
    // 63 is half of 127 rounded down, the count used when none is given.
    std::vector<uint8_t> explicit_count = render("-g 63", &exit_code);
    EXPECT_EQ(grown, explicit_count);
    // Column 127 of every row is padding and stays 0; the picture is not empty.
    int live = 0;
    for (int row = 0; row < 127; ++row) {
        EXPECT_EQ(grown[62 + row * 128 + 127], 0) << "row " << row;
        // Each pixel byte is a palette index, 0 or 1, so the sum is the number of live cells.
        for (int x = 0; x < 127; ++x) live += grown[62 + row * 128 + x];
    }
    EXPECT_GT(live, 0);
}

TEST_F(Render, SeededRandomStartIsRepeatableAndVerboseReportsTheRate) {
    int exit_code = -1;
    const std::vector<uint8_t> first = render("-s 63 -g 5 -x 42", &exit_code);
    ASSERT_EQ(exit_code, 0);
    testing::internal::CaptureStderr();
    // Only this render is captured, so the text checked below is that of the verbose run alone. It
    // also gives the seed attached to its option, which must mean the same as the separate word.
    const std::vector<uint8_t> again = render("-s 63 -g 5 -x42 -v", &exit_code);
    const std::string printed = testing::internal::GetCapturedStderr();
    const std::vector<uint8_t> other = render("-s 63 -g 5 -x 43", &exit_code);
    const std::vector<uint8_t> centre = render("-s 63 -g 5", &exit_code);
    // Seeds past 32 bits give fills of their own, not those of their low or high half.
    const std::vector<uint8_t> low_half = render("-s 63 -g 5 -x 5", &exit_code);
    // This is 5 * 2^32 + 5, so both its low and its high half are 5. A seed cut to either half
    // would give the same picture as seed 5.
    const std::vector<uint8_t> wide = render("-s 63 -g 5 -x 21474836485", &exit_code);
    // This is 2^64 - 2^32 + 5: the low half is again 5 and the high half has all bits set.
    const std::vector<uint8_t> wider = render("-s 63 -g 5 -x 18446744069414584325", &exit_code);
    EXPECT_NE(wide, low_half);
    EXPECT_NE(wide, wider);
    EXPECT_NE(wider, low_half);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_NE(first, centre);
    // The time and the rate change from run to run, so only the fixed text before and after them
    // is compared.
    EXPECT_EQ(printed.rfind("vexilant-render: 5 generations of 63 x 63 cells in ", 0), 0u) << printed;
    EXPECT_NE(printed.find(" generations/s\n"), std::string::npos) << printed;
}

TEST_F(Render, PngNameWritesThePngOfTheSamePicture) {
    // The capital letters check that the ending is matched without regard to case.
    const std::string path = (folder_ / "grown.PNG").string();
    const std::string bmp_path = (folder_ / "grown.bmp").string();
    for (const std::string& name : {path, bmp_path}) {
        RenderOptions options = parse_render_words({"-s", "31", "-o", name});
        ASSERT_TRUE(options.proceed);
        ASSERT_EQ(render_picture(options), 0);
    }
    // The BMP holds the picture's header and rows: the PNG is their PNG, with the growth's text.
    const std::vector<uint8_t> bmp = read_file(bmp_path);
    // Makes sure that the header copied below and the start of the pixels lie inside the file.
    ASSERT_GT(bmp.size(), 62u);
    ImageInfo info;
    // The info header follows the 14 bytes of the file header. Copying it out avoids reading a
    // structure at an offset that may not suit its alignment.
    std::memcpy(&info, bmp.data() + 14, sizeof info);
    uint8_t table[16] = {};
    rule_table_from_entries(0b1000101110, table);  // 12359
    std::string error;
    // The text needs the facts of the growth: 15 generations, half of 31 rounded down, on a grid
    // of 31 without mirror mode.
    EXPECT_EQ(read_file(path),
              png_file_bytes(info, bmp.data() + 62, picture_text(table, 15, 31, false), &error));
}

TEST_F(Render, UnwritableFileIsReportedAndEndsWithOne) {
    // The folder in between does not exist and the renderer must not create it, which makes
    // opening the file fail.
    std::string path = (folder_ / "missing" / "out.bmp").string();
    RenderOptions options = parse_render_words({"-s", "5", "-o", path});
    ASSERT_TRUE(options.proceed);
    testing::internal::CaptureStderr();
    int exit_code = render_picture(options);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exit_code, 1);
    EXPECT_EQ(printed, "vexilant-render: Cannot write " + path + ": No such file or directory\n");
}

// A name holding a newline, an escape sequence or a C1 control is shown quoted, with those bytes
// as \xNN, in every message that names it; a name that prints as it is stays as it is.
TEST_F(Render, FileNamesInMessagesShowNoControlBytes) {
    const std::string folder = folder_.string() + "/";
    // A pattern file that can be opened but holds a rule that is no block-sum rule, so the message
    // comes from reading its contents and still has to quote the name.
    std::ofstream(folder + "bad\r.rle") << "x = 1, y = 1, rule = B3/S23\no!\n";
    const struct {
        std::vector<std::string> words;  // NAME/ stands for the scratch folder
        std::string said;
    } cases[] = {
        {{"-s", "5", "-o", "NAME/a\n\x1b[31m/out.bmp"},
         "Cannot write 'NAME/a\\x0A\\x1B[31m/out.bmp': No such file or directory"},
        {{"-s", "5", "-o", "NAME/a\xc2\x9b/out.png"},
         "Cannot write 'NAME/a\\xC2\\x9B/out.png': No such file or directory"},
        {{"-s", "5", "-o", "NAME/missing \u00e9/out.bmp"},
         "Cannot write NAME/missing \u00e9/out.bmp: No such file or directory"},
        {{"-s", "5", "-g", "2", "-o", "NAME/a\x1b/out.gif"},
         "Cannot write 'NAME/a\\x1B/out.gif': No such file or directory"},
        {{"-s", "5", "--scale", "2", "-o", "NAME/a\x1b/out.png"},
         "Cannot write 'NAME/a\\x1B/out.png': No such file or directory"},
        {{"-s", "5", "--census", "-o", "NAME/a\x1b/out.sqlite"},
         "Cannot write 'NAME/a\\x1B/out.sqlite': No such file or directory"},
        {{"-s", "5", "--plot", "NAME/a\x1b/p.svg"},
         "Cannot write 'NAME/a\\x1B/p.svg': No such file or directory"},
        {{"-s", "5", "--pattern", "NAME/p\x1b]0;x\a.rle"},
         "cannot read 'NAME/p\\x1B]0;x\\x07.rle': No such file or directory"},
        {{"--pattern", "NAME/bad\r.rle"}, "'NAME/bad\\x0D.rle': the rule 'B3/S23' is no block-sum rule"},
        {{"-s", "5", "--stats", "NAME/s\n.txt"},
         "--stats writes .csv or .json (or - for CSV on stdout), not 'NAME/s\\x0A.txt'"},
    };
    for (const auto& c : cases) {
        // Replaces each NAME/ in its own copy of the text. The search starts again from the front
        // every time, so it ends only because the folder's path does not itself contain NAME/.
        auto in_folder = [&](std::string text) {
            for (size_t at; (at = text.find("NAME/")) != std::string::npos;) text.replace(at, 5, folder);
            return text;
        };
        std::vector<std::string> words;
        for (const std::string& word : c.words) words.push_back(in_folder(word));
        // The expected message gets the same replacement as the words, so both name the same real
        // path.
        const std::string said = in_folder(c.said);
        RenderOptions options = parse_render_words(words);
        // A refusal by the parser leaves its message in the options, while a failure during
        // rendering prints to stderr. Either one ends up in the same string for the checks below.
        std::string printed = options.error;
        if (options.proceed) {
            // Keeps other notices out of the captured text, which must begin with the error
            // message.
            options.quiet = true;
            testing::internal::CaptureStderr();
            EXPECT_EQ(render_picture(options), 1) << words.back();
            printed = testing::internal::GetCapturedStderr();
        }
        EXPECT_EQ(printed.rfind("vexilant-render: " + said, 0), 0u) << printed;
        // The newline is not in this list because messages end with one.
        EXPECT_EQ(printed.find_first_of("\r\x1b\a"), std::string::npos) << printed;
        // These two bytes are the UTF-8 form of U+009B, a C1 control that some terminals take as
        // the start of an escape sequence.
        EXPECT_EQ(printed.find("\xc2\x9b"), std::string::npos) << printed;
    }
}

TEST_F(Render, RleOfABZeroRuleIsWrittenWithAWarningThatQuietSilences) {
    const std::string path = (folder_ / "b0.rle").string();
    for (bool quiet : {false, true}) {
        // Sums 0 to 3 become B0123 and S012, since a live cell counts itself. Size 9 gives the
        // bounded plane P9,9 in the file.
        RenderOptions options = parse_render_words({"-s", "9", "-g", "2", "-r", "0123", "-o", path});
        options.quiet = quiet;
        testing::internal::CaptureStderr();
        EXPECT_EQ(render_picture(options), 0);
        const std::string printed = testing::internal::GetCapturedStderr();
        // Quiet must leave stderr empty, not merely shorter, while the render still succeeds and
        // the same rule line is written.
        EXPECT_EQ(printed,
                  quiet ? ""
                        : "vexilant-render: warning: the rule has B0 (block sum 0): the pattern written is "
                          "exact, but Golly runs B0 rules differently on a bounded grid and will not "
                          "continue it exactly\n");
        const std::vector<uint8_t> bytes = read_file(path);
        EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("rule = B0123/S012:P9,9\n"),
                  std::string::npos);
    }
}

}  // namespace
