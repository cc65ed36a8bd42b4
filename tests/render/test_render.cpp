// Tests of the batch renderer: its options and the BMP file it grows from the centre cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/octant_store.h"
#include "output/picture_file.h"
#include "render/render.h"
#include "render/render_options.h"
#include "support/file_bytes.h"

namespace {

namespace fs = std::filesystem;

void put_u32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The BMP file of a 5 x 5 picture, built here field by field from the file layout; rows are given
// top row first, as they look, and stored bottom row first with three zero padding bytes.
std::vector<uint8_t> expected_bmp_5x5(const char* const rows[5], uint32_t color0, uint32_t color1) {
    std::vector<uint8_t> out = {'B', 'M'};
    put_u32(out, 62 + 8 * 5);
    put_u32(out, 0);
    put_u32(out, 62);
    for (uint32_t field : {40u, 5u, 5u}) put_u32(out, field);
    out.insert(out.end(), {1, 0, 8, 0});
    for (uint32_t field : {0u, 40u, 0u, 0u, 2u, 0u, color0, color1}) put_u32(out, field);
    for (int row = 4; row >= 0; --row) {
        for (int x = 0; x < 5; ++x) out.push_back(rows[row][x] == '#' ? 1 : 0);
        out.insert(out.end(), {0, 0, 0});
    }
    return out;
}

struct OptionCase {
    const char* text;
    int32_t grid;
    const char* rule;
    bool mirror;
    uint32_t color0;
    uint32_t color1;
    int32_t generations;
    const char* output;
};

TEST(RenderOptions, ReadsTheGridRuleColoursGenerationsAndFile) {
    const OptionCase cases[] = {
        {"", 127, "12359", false, 0x000000, 0xFFFFFF, 63, "out.bmp"},
        {"-s 5", 5, "12359", false, 0x000000, 0xFFFFFF, 2, "out.bmp"},
        {"-s 128", 129, "12359", false, 0x000000, 0xFFFFFF, 64, "out.bmp"},
        {"-g 10 -s 9", 9, "12359", false, 0x000000, 0xFFFFFF, 10, "out.bmp"},
        {"-s9g3", 9, "12359", false, 0x000000, 0xFFFFFF, 3, "out.bmp"},
        {"-g0", 127, "12359", false, 0x000000, 0xFFFFFF, 0, "out.bmp"},
        {"-g", 127, "12359", false, 0x000000, 0xFFFFFF, 0, "out.bmp"},
        {"-mi", 127, "12359", true, 0xFFFFFF, 0x000000, 63, "out.bmp"},
        {"-r 1357 -0 #f00 -1 -255", 127, "1357", false, 0xFF0000, 0xFF0000, 63, "out.bmp"},
        {"-r 0123456789ABCDEFG", 127, "0123456789ABCDE", false, 0, 0xFFFFFF, 63, "out.bmp"},
        {"-r -o", 127, "-o", false, 0, 0xFFFFFF, 63, "out.bmp"},
        {"-0#123i -o pic.bmp", 127, "12359", false, 0xFFFFFF, 0x112233, 63, "pic.bmp"},
        {"-o /a/path/longer/than/fifteen/bytes.bmp -s 3", 3, "12359", false, 0, 0xFFFFFF, 1,
         "/a/path/longer/than/fifteen/bytes.bmp"},
        {" - -s 7 ", 7, "12359", false, 0, 0xFFFFFF, 3, "out.bmp"},
    };
    for (const OptionCase& c : cases) {
        reset_app_state();
        RenderOptions options = parse_render_options(c.text);
        EXPECT_TRUE(options.proceed) << c.text << ": " << options.error;
        EXPECT_EQ(app.opt_grid_size, c.grid) << c.text;
        EXPECT_STREQ(app.rule_text, c.rule) << c.text;
        EXPECT_EQ(app.opt_mirror, c.mirror) << c.text;
        EXPECT_EQ(app.color0, c.color0) << c.text;
        EXPECT_EQ(app.color1, c.color1) << c.text;
        EXPECT_EQ(options.generations, c.generations) << c.text;
        EXPECT_EQ(options.output_path, c.output) << c.text;
    }
    reset_app_state();
}

TEST(RenderOptions, HelpAndErrorsEndTheRun) {
    struct RefusedCase {
        const char* text;
        int exit_code;
        bool show_usage;
        const char* error_part;  // "" when no error line is wanted
    };
    reset_app_state();
    const std::string refused_negative = refuse_grid_size(-5);
    const std::string refused_large = refuse_grid_size(99999);
    const RefusedCase cases[] = {
        {"-h", 0, true, ""},
        {"-s 5 -h -x", 0, true, ""},
        {"-q", 1, true, "unknown option -q"},
        {"-mp 5", 1, true, "unknown option -p"},
        {"--", 1, true, "unknown option --"},
        {"-\x01", 1, true, "unknown option -\\x01"},
        {"out.bmp", 1, true, "unexpected argument \"out.bmp\""},
        {"-s 5 pic", 1, true, "unexpected argument \"pic\""},
        {"-g -1", 1, false, "the number of generations cannot be negative: -1"},
        {"-o", 1, false, "-o needs a file name"},
        {"-s -5", 1, false, refused_negative.c_str()},
        {"-s 99999", 1, false, refused_large.c_str()},
    };
    for (const RefusedCase& c : cases) {
        reset_app_state();
        RenderOptions options = parse_render_options(c.text);
        EXPECT_FALSE(options.proceed) << c.text;
        EXPECT_EQ(options.exit_code, c.exit_code) << c.text;
        EXPECT_EQ(options.show_usage, c.show_usage) << c.text;
        if (*c.error_part == '\0') {
            EXPECT_EQ(options.error, "") << c.text;
        } else {
            EXPECT_EQ(options.error, std::string("vexilant-render: ") + c.error_part) << c.text;
        }
    }
    reset_app_state();
    EXPECT_EQ(std::string(render_usage_text).rfind("usage: vexilant-render [-s size]", 0), 0u);
}

class Render : public testing::Test {
  protected:
    void SetUp() override {
        reset_app_state();
        std::string pattern = (fs::temp_directory_path() / "vexilant-render-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        reset_app_state();
        fs::remove_all(folder_);
    }

    // Parses "text -o <folder>/out.bmp", renders, and returns the file's bytes.
    std::vector<uint8_t> render(const std::string& text, int* exit_code) {
        std::string line = text + " -o " + (folder_ / "out.bmp").string();
        RenderOptions options = parse_render_options(line.c_str());
        EXPECT_TRUE(options.proceed) << options.error;
        *exit_code = render_picture(options);
        return read_file(folder_ / "out.bmp");
    }

    fs::path folder_;
};

// Rule 12359 from the centre cell: generation 1 is the 3 x 3 block (every sum 1); in generation 2
// the centre has 9, its neighbours 4 or 6, and the edge cells 1, 2 or 3.
TEST_F(Render, GrowsTheCentreCellAndWritesTheViewersFile) {
    struct PictureCase {
        const char* text;
        const char* rows[5];
        uint32_t color0, color1;
    };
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
        reset_app_state();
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
    ASSERT_EQ(grown.size(), 16318u);
    reset_app_state();
    std::vector<uint8_t> explicit_count = render("-g 63", &exit_code);
    EXPECT_EQ(grown, explicit_count);
    // Column 127 of every row is padding and stays 0; the picture is not empty.
    int live = 0;
    for (int row = 0; row < 127; ++row) {
        EXPECT_EQ(grown[62 + row * 128 + 127], 0) << "row " << row;
        for (int x = 0; x < 127; ++x) live += grown[62 + row * 128 + x];
    }
    EXPECT_GT(live, 0);
}

TEST_F(Render, SeededRandomStartIsRepeatableAndVerboseReportsTheRate) {
    int exit_code = -1;
    const std::vector<uint8_t> first = render("-s 63 -g 5 -x 42", &exit_code);
    ASSERT_EQ(exit_code, 0);
    reset_app_state();
    testing::internal::CaptureStderr();
    const std::vector<uint8_t> again = render("-s 63 -g 5 -x42 -v", &exit_code);
    const std::string printed = testing::internal::GetCapturedStderr();
    reset_app_state();
    const std::vector<uint8_t> other = render("-s 63 -g 5 -x 43", &exit_code);
    reset_app_state();
    const std::vector<uint8_t> centre = render("-s 63 -g 5", &exit_code);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_NE(first, centre);
    EXPECT_EQ(printed.rfind("vexilant-render: 5 generations of 63 x 63 cells in ", 0), 0u) << printed;
    EXPECT_NE(printed.find(" generations/s\n"), std::string::npos) << printed;
}

TEST_F(Render, PngNameWritesThePngOfTheSamePicture) {
    const std::string path = (folder_ / "grown.PNG").string();
    RenderOptions options = parse_render_options(("-s 31 -o " + path).c_str());
    ASSERT_TRUE(options.proceed);
    ASSERT_EQ(render_picture(options), 0);
    std::string error;
    EXPECT_EQ(read_file(path), png_file_bytes(*app.image_info, app.image_bits, &error));
}

TEST_F(Render, UnwritableFileIsReportedAndEndsWithOne) {
    std::string path = (folder_ / "missing" / "out.bmp").string();
    std::string line = "-s 5 -o " + path;
    RenderOptions options = parse_render_options(line.c_str());
    ASSERT_TRUE(options.proceed);
    testing::internal::CaptureStderr();
    int exit_code = render_picture(options);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exit_code, 1);
    EXPECT_EQ(printed, "vexilant-render: Cannot write " + path + ": No such file or directory\n");
}

}  // namespace
