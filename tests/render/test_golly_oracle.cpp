// Golly's bgolly as an outside oracle: it continues the RLE the renderer writes exactly as the
// renderer itself does, on the bounded plane and, in mirror mode, on the torus.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "engine/octant_store.h"
#include "engine/pattern_reader.h"
#include "engine/rule_notation.h"
#include "render/pattern_bytes.h"
#include "render/render.h"
#include "support/file_bytes.h"
#include "support/render_args.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A pattern as rows of '.' and '#', decoded here on its own (only b, o, $, ! and counts), so the
// check does not lean on the program's own reader.
std::vector<std::string> decode_rle(const std::string& text) {
    // The first pass drops comment lines and the header and joins the rest without a separator, so
    // a count at the end of one line still applies to the letter that opens the next. The second
    // pass walks the joined characters as counts and letters.
    std::istringstream in(text);
    std::string line, body;
    bool header_seen = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (!header_seen && line.rfind("x", 0) == 0) {
            header_seen = true;
            continue;
        }
        body += line;
    }
    std::vector<std::string> rows(1);
    long count = 0;
    for (char c : body) {
        if (c >= '0' && c <= '9') {
            count = count * 10 + (c - '0');
            continue;
        }
        // No digits means one, and since an explicit 0 leaves count at 0 it also means one: 0o2o
        // gives three live cells. A character that is not a digit clears the count, even if it has
        // no other effect.
        const long times = count == 0 ? 1 : count;
        count = 0;
        if (c == 'b' || c == 'o') rows.back().append(static_cast<size_t>(times), c == 'o' ? '#' : '.');
        // With three rows so far, 4$ makes seven, so the next letters land on the seventh row and
        // the three between stay empty.
        if (c == '$') rows.resize(rows.size() + static_cast<size_t>(times));
        if (c == '!') break;
    }
    return rows;
}

// The live cells of rows, shifted so the live cells' box starts at (0, 0); on a torus of side
// `torus` (0: none) the shift is the one of the least cell in (y, x) order after every cyclic one.
std::vector<std::pair<int, int>> normalized(const std::vector<std::string>& rows, int torus) {
    // Cells are stored as (y, x), so that sorting the pairs gives row-by-row order and two
    // patterns can be compared as plain lists.
    std::vector<std::pair<int, int>> cells;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        for (int x = 0; x < static_cast<int>(rows[y].size()); ++x)
            if (rows[y][x] == '#') cells.push_back({y, x});
    // Both branches below need at least one cell: the plane reads cells[0], and the torus uses an
    // empty best to mean that no shift has been tried yet.
    if (cells.empty()) return cells;
    if (torus == 0) {
        int min_y = cells[0].first, min_x = cells[0].second;
        for (auto [y, x] : cells) min_y = std::min(min_y, y), min_x = std::min(min_x, x);
        for (auto& [y, x] : cells) y -= min_y, x -= min_x;
        std::sort(cells.begin(), cells.end());
        return cells;
    }
    // Of all cyclic shifts, the smallest sorted cell list stands for the class.
    std::vector<std::pair<int, int>> best;
    // Patterns that differ by a cyclic shift produce the same set of torus * torus shifted lists,
    // so they share its minimum. For a grid of 63 the side is 62, which makes 3844 lists, each
    // sorted again because wrapping puts cells out of order.
    for (int sy = 0; sy < torus; ++sy)
        for (int sx = 0; sx < torus; ++sx) {
            std::vector<std::pair<int, int>> moved;
            for (auto [y, x] : cells) moved.push_back({(y + sy) % torus, (x + sx) % torus});
            std::sort(moved.begin(), moved.end());
            if (best.empty() || moved < best) best = moved;
        }
    return best;
}

// Returns the first of two install places that holds an executable file, or nullptr. The tests
// assert on the result before they build a command, since a std::string cannot be made from a null
// pointer.
const char* bgolly_path() {
    for (const char* path : {"/usr/bin/bgolly", "/usr/games/bgolly"})
        if (access(path, X_OK) == 0) return path;
    return nullptr;
}

class GollyOracle : public ScratchFolderTest {
  protected:
    std::string render_rle(const std::string& line, const std::string& name) {
        reset_app_state();
        const std::string path = (folder_ / name).string();
        std::vector<std::string> words = split_words(line);
        words.insert(words.end(), {"-q", "-o", path});
        RenderOptions options = parse_render_words(words);
        // A fatal ASSERT_ needs a function that returns void, so the helpers that return a value
        // use EXPECT_ and carry on after a failure.
        EXPECT_TRUE(options.proceed) << options.error;
        EXPECT_EQ(render_picture(options), 0) << line;
        const std::vector<uint8_t> bytes = read_file(path);
        return std::string(bytes.begin(), bytes.end());
    }

    std::vector<uint8_t> render_file(const std::string& line, const std::string& name) {
        reset_app_state();
        std::vector<std::string> words = split_words(line);
        words.insert(words.end(), {"-o", (folder_ / name).string()});
        RenderOptions options = parse_render_words(words);
        EXPECT_TRUE(options.proceed) << options.error;
        EXPECT_EQ(render_picture(options), 0) << line;
        return read_file((folder_ / name).string());
    }
};

TEST_F(GollyOracle, BgollyContinuesTheWrittenPatternExactly) {
    const char* bgolly = bgolly_path();
    ASSERT_NE(bgolly, nullptr) << "bgolly (Debian package golly) is needed: scripts/install-deps.sh test";
    struct OracleCase {
        const char* options;  // grid, rule, start
        int size;
        bool mirror;
        int g, k;
    };
    // size and mirror repeat what the options string already says and are not read from it, so a
    // new row has to keep them in step: mirror picks the comparison, and size gives the torus side
    // and the -s of the read back. Mirror mode is asked for both by an m after the rule digits and
    // by -m.
    const OracleCase cases[] = {
        {"-s 21 -r 12359", 21, false, 3, 6},     {"-s 21 -r 12359m", 21, true, 3, 7},
        {"-s 63 -r 1357", 63, false, 10, 12},    {"-s 63 -r 1357 -m", 63, true, 10, 25},
        {"-s 41 -r 2345 -x 7", 41, false, 0, 9}, {"-s 41 -r 2345 -x 7 -m", 41, true, 0, 9},
        {"-s 127 -r 34678", 127, false, 20, 30}, {"-s 33 -r 13579 -x 99 -m", 33, true, 4, 20},
        {"-s 9 -r 123456789m", 9, true, 1, 5},
    };
    for (const OracleCase& c : cases) {
        const std::string start = std::string(c.options) + " -g " + std::to_string(c.g);
        const std::string later = std::string(c.options) + " -g " + std::to_string(c.g + c.k);
        const std::string written = render_rle(start, "start.rle");
        const std::string expected = render_rle(later, "later.rle");
        const std::string out = (folder_ / "golly.rle").string();
        // -m takes the generation to stop at, not the number of steps, and the written file
        // carries its own generation: with g = 3 and k = 6 bgolly is told 9 and does six steps.
        // The paths are quoted for the shell.
        const std::string command = std::string(bgolly) + " -q -q -m " + std::to_string(c.g + c.k) + " -o '" + out +
                                    "' '" + (folder_ / "start.rle").string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<uint8_t> golly_bytes = read_file(out);
        const std::string golly(golly_bytes.begin(), golly_bytes.end());
        // A mirror grid of N cells is a torus of N - 1, so 21 gives 20; 0 asks normalized for the
        // plain shift to the corner of the box.
        const int torus = c.mirror ? c.size - 1 : 0;
        EXPECT_EQ(normalized(decode_rle(golly), torus), normalized(decode_rle(expected), torus))
            << start << " then " << c.k << " more in bgolly\n"
            << golly << "\nexpected\n"
            << expected;
        // The read back puts the box of live cells at the grid's centre, which fits the bounded
        // plane; on a torus the check above fixes the cells just up to a cyclic shift, so those
        // cases end here.
        if (c.mirror) continue;
        // And back: bgolly's file (a box of the live cells, no position) read with --pattern is
        // the renderer's own picture of generation g + k.
        const std::string size = " -s " + std::to_string(c.size);
        // -g 0 grows nothing beyond the file, and without -r the rule is the file's. Whole BMP
        // files are compared, so position counts here, unlike in the check above.
        EXPECT_EQ(render_file(size + " -g 0 --pattern " + out, "back.bmp"), render_file(later, "direct.bmp"))
            << start << " then " << c.k << " more in bgolly, read back";
    }
}

// Hashlife writes a macrocell file with its generation on a "#G" line: the count goes on from it,
// and the cells are the renderer's own at that generation.
TEST_F(GollyOracle, AMacrocellFilesGenerationCarriesOver) {
    const char* bgolly = bgolly_path();
    ASSERT_NE(bgolly, nullptr) << "bgolly (Debian package golly) is needed: scripts/install-deps.sh test";
    render_rle("-s 63 -r 1357 -g 0", "start.rle");
    const std::string out = (folder_ / "later.mc").string();
    const std::string command = std::string(bgolly) + " -h -q -q -m 140 -o '" + out + "' '" +
                                (folder_ / "start.rle").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<uint8_t> mc = read_file(out);
    ASSERT_NE(std::string(mc.begin(), mc.end()).find("\n#G 140\n"), std::string::npos) << "bgolly wrote no #G line";
    const std::string back = render_rle("-s 63 --pattern " + out, "back.rle");
    EXPECT_NE(back.find("Gen=140"), std::string::npos) << back;
    EXPECT_EQ(normalized(decode_rle(back), 0), normalized(decode_rle(render_rle("-s 63 -r 1357 -g 140", "d.rle")), 0));
}

// A rule with B0, whose file carries a note in "#C" lines: bgolly still reads it, and the cells
// and rule it reads are the ones written.
TEST_F(GollyOracle, BgollyReadsTheB0PatternWithItsNote) {
    const char* bgolly = bgolly_path();
    ASSERT_NE(bgolly, nullptr) << "bgolly (Debian package golly) is needed: scripts/install-deps.sh test";
    const std::string written = render_rle("-s 21 -r 0134 -x 3 -g 0", "b0.rle");
    ASSERT_NE(written.find("#C Note: the rule has B0"), std::string::npos) << written;
    const std::string out = (folder_ / "golly.rle").string();
    // With -m 0 bgolly takes no step, so what it writes is what it read.
    const std::string command = std::string(bgolly) + " -q -q -m 0 -o '" + out + "' '" +
                                (folder_ / "b0.rle").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<uint8_t> golly_bytes = read_file(out);
    const std::string golly(golly_bytes.begin(), golly_bytes.end());
    // Rule digits are block sums, the cell itself included. A dead cell with k live neighbours has
    // sum k and a live one k + 1, so 0134 means B0134 and S023; sum 0 has no live partner.
    EXPECT_NE(golly.find("rule = B0134/S023:P21,21"), std::string::npos) << golly;
    const std::vector<std::pair<int, int>> cells = normalized(decode_rle(written), 0);
    // The lower bound keeps the next check from passing on two empty lists.
    EXPECT_GT(cells.size(), 20u);
    EXPECT_EQ(normalized(decode_rle(golly), 0), cells) << golly << "\nwritten\n" << written;
}

// The live cells a file holds as Vexilant's reader reads it for a grid of at most largest_grid, as
// rows of '.' and '#' from the cells' box; false with *error when it refuses the file.
bool read_cells(const std::string& path, std::vector<std::string>* rows, std::string* rule, std::string* error,
                int32_t largest_grid = MAX_GRID_SIZE) {
    std::string text;
    PatternFile file;
    if (!read_pattern_bytes(path, int64_t{1} << 30, &text, error) ||
        !read_pattern_file(text, &file, error, largest_grid))
        return false;
    std::vector<std::pair<int64_t, int64_t>> cells;
    auto visit = [](int64_t x, int64_t y, int64_t length, void* context) {
        auto* list = static_cast<std::vector<std::pair<int64_t, int64_t>>*>(context);
        for (int64_t i = 0; i < length; ++i) list->push_back({x + i, y});
    };
    if (!scan_pattern_cells(text, file, visit, &cells, error)) return false;
    int64_t left = INT64_MAX, top = INT64_MAX;
    for (auto [x, y] : cells) left = std::min(left, x), top = std::min(top, y);
    rows->clear();
    for (auto [x, y] : cells) {
        const size_t row = static_cast<size_t>(y - top), column = static_cast<size_t>(x - left);
        if (rows->size() <= row) rows->resize(row + 1);
        if ((*rows)[row].size() <= column) (*rows)[row].resize(column + 1, '.');
        (*rows)[row][column] = '#';
    }
    *rule = file.rule;
    return true;
}

// bgolly's reading of a file: the cells it writes back at generation 0, and its rule.
bool golly_reads(const char* bgolly, const std::string& path, const std::string& out, bool hashlife,
                 std::string* rle) {
    const std::string command = std::string(bgolly) + (hashlife ? " -h" : "") + " -q -q -m 0 -o '" + out + "' '" +
                                path + "' >/dev/null 2>&1";
    // Calls reuse the same output name; without this, a run that wrote nothing could be judged by
    // the previous file's cells.
    std::filesystem::remove(out);
    if (std::system(command.c_str()) != 0) return false;
    const std::vector<uint8_t> bytes = read_file(out);
    rle->assign(bytes.begin(), bytes.end());
    return true;
}

std::string rule_of_rle(const std::string& rle) {
    // The 7 below is the length of this search text. The rule ends at the line's end and then
    // loses its grid suffix: B0134/S023:P21,21 becomes B0134/S023. Without a colon find gives npos
    // and the whole rule is kept.
    const size_t at = rle.find("rule = ");
    if (at == std::string::npos) return "";
    std::string rule = rle.substr(at + 7, rle.find('\n', at) - at - 7);
    return rule.substr(0, rule.find(':'));
}

// The rule read is the one Golly reads: a block-sum rule exactly when Golly's is one, and then the
// same (Golly's B3/S23 when the file names none).
void expect_golly_rule(const std::string& rule, const std::string& golly, const std::string& name) {
    uint8_t ours[10], theirs[10];
    std::string why;
    const bool ours_block_sum = rule_from_bs(rule.empty() ? "B3/S23" : rule, ours, &why);
    const bool theirs_block_sum = rule_from_bs(rule_of_rle(golly), theirs, &why);
    EXPECT_EQ(ours_block_sum, theirs_block_sum) << name << ": '" << rule << "', Golly's " << rule_of_rle(golly);
    if (ours_block_sum && theirs_block_sum) {
        EXPECT_EQ(rule_to_bs(ours), rule_to_bs(theirs)) << name;
    }
}

TEST_F(GollyOracle, EveryFormatAndSpellingReadsTheCellsBgollyReads) {
    const char* bgolly = bgolly_path();
    ASSERT_NE(bgolly, nullptr) << "bgolly (Debian package golly) is needed: scripts/install-deps.sh test";
    const struct {
        const char* name;
        const char* text;
    } files[] = {
        {"lower.rle", "x = 3, y = 2, rule = b1357s0246\n3o$obo!\n"},
        {"noslash.rle", "x = 3, y = 2, rule = B1235S01248\n3o$obo!\n"},
        {"sb.rle", "x = 3, y = 2, rule = 0246/1357\n3o$obo!\n"},
        {"sfirst.rle", "x = 3, y = 2, rule = S01248B1235\n3o$obo!\n"},
        {"hashr.rle", "#r B1/S0\nx = 2, y = 2\n2o$bo!\n"},
        {"hashr_header.rle", "#r B2/S1\nx = 2, y = 2, rule = B1/S0\n2o$bo!\n"},
        {"plane.rle", "x = 3, y = 3, rule = b1/s0:p5,5\nobo$bob$obo!\n"},
        {"cr.rle", "x = 3, y = 2, rule = B1/S0\r2o$\rbo!\r"},
        {"crlf.rle", "x = 3, y = 2, rule = B1/S0\r\n2o$\r\nbo!\r\n"},
        {"comment_in_body.rle", "x = 3, y = 2, rule = B1/S0\n2o$\n#C not o$o cells\nbo!\n"},
        {"dot_a.rle", "x = 3, y = 2, rule = B1/S0\n2.A$A.A!\n"},
        {"no_bang.rle", "x = 3, y = 2, rule = B1/S0\n2o$\nbo\n"},
        {"zero.rle", "x = 3, y = 2, rule = B1/S0\n0o2o$bo!\n"},
        {"blank_count.rle", "x = 13, y = 2, rule = B1/S0\n1 2o$2\to!\n"},
        {"count_across_lines.rle", "x = 13, y = 2, rule = B1/S0\n1\n2o$1\r\n1o!\n"},
        {"after_bang.rle", "x = 3, y = 2, rule = B1/S0\no$bo!3o\n"},
        {"unknown_fields.rle", "x = 3, y = 1, rule = B1/S0, foo = 7\n3o!\n"},
        {"empty.rle", "x = 0, y = 0, rule = B1/S0\n!\n"},
        {"glider.cells", "!Name: glider\n!\n.O\n..O\nOOO\n"},
        {"odd.cells", "!x\n.O.\nX.O\n!mid\n..o\n\nO\r"},
        {"bare.cells", ".O\n\n..O\n"},
        {"bare_any_live.cells", ".O.\n*.X\n. O\n2.o\n"},
        {"blocks.lif", "#Life 1.05\n#D two blocks\n#R 01248/1235\n#P -1 -1\n.*\n..*\n***\n#P 5 5\n**\n"},
        {"normal.lif", "#Life 1.05\n#N\n.*\n*.*\n"},
        {"cells.lif", "#Life 1.06\n#D x\n0 0\n1 1\n-1 1\n1 -2\n0 0\n"},
        {"bare_p.lif", "#Life 1.05\n#D bare #P: at 0 0, then below\n#P\n.*\n*.*\n#P \n**\n#P 4 -3\n*\n#P\n.*\n"},
        {"rule.lif", "#Life 1.06\n#R B1357/S0246\n0 0\n1 1\n-1 1\n"},
        {"normal106.lif", "#Life 1.06\n#N\n0 0\n2 1\n"},
    };
    for (const auto& f : files) {
        const std::string path = (folder_ / f.name).string();
        std::ofstream(path, std::ios::binary) << f.text;
        std::vector<std::string> ours;
        std::string rule, error, golly;
        ASSERT_TRUE(read_cells(path, &ours, &rule, &error)) << f.name << ": " << error;
        ASSERT_TRUE(golly_reads(bgolly, path, (folder_ / "g.rle").string(), false, &golly)) << f.name;
        EXPECT_EQ(normalized(ours, 0), normalized(decode_rle(golly), 0)) << f.name << "\n" << golly;
        expect_golly_rule(rule, golly, f.name);
    }

    // Golly's own files: macrocell and gzip-compressed, as bgolly writes them.
    const std::string start = (folder_ / "start.rle").string();
    std::ofstream(start) << "x = 9, y = 7, rule = B1357/S02468\nbo$2bo$3o4$6b2o$8bo!\n";
    for (const char* name : {"golly.mc", "golly.rle.gz", "golly.mc.gz"}) {
        const std::string path = (folder_ / name).string();
        const bool macrocell = std::string(name).find(".mc") != std::string::npos;
        std::string written, golly, rule, error;
        ASSERT_TRUE(golly_reads(bgolly, start, path, macrocell, &written)) << name;
        ASSERT_TRUE(golly_reads(bgolly, path, (folder_ / "g.rle").string(), macrocell, &golly)) << name;
        std::vector<std::string> ours;
        ASSERT_TRUE(read_cells(path, &ours, &rule, &error)) << name << ": " << error;
        EXPECT_EQ(normalized(ours, 0), normalized(decode_rle(golly), 0)) << name << "\n" << golly;
        EXPECT_EQ(rule, "B1357/S02468") << name;
    }

    // What bgolly refuses, Vexilant refuses too, saying why.
    const struct {
        const char* text;
        const char* reason;
    } refused[] = {
        {"x = 1, y = 1, rule = \no!\n", "the rule is empty"},
        {"x = 1, y = 1, rule = B3/S23:Pabc\no!\n", "gives no width"},
        {"x = 1, y = 1, rule = B3/S23:T40*,40\no!\n", "only a Klein bottle"},
        {"x = 2, y = 1, rule = B3/S23\noB!\n", "the multi-state letter 'B'"},
        {"x = 2, y = 1, rule = B3/S23\nopA!\n", "the multi-state letter 'p'"},
    };
    for (const auto& r : refused) {
        const std::string path = (folder_ / "refused.rle").string();
        std::ofstream(path, std::ios::binary) << r.text;
        std::vector<std::string> ours;
        std::string rule, error, golly;
        EXPECT_FALSE(golly_reads(bgolly, path, (folder_ / "g.rle").string(), false, &golly)) << r.text;
        EXPECT_FALSE(read_cells(path, &ours, &rule, &error)) << r.text;
        EXPECT_NE(error.find(r.reason), std::string::npos) << r.text << ": " << error;
    }
}

// Golly's own Life 1.05 files, as its collection has them (a bare "#P", "#R B234"): read with the
// cells and the rule bgolly reads.
TEST_F(GollyOracle, GollysOwnLifeFilesReadAsBgollyReadsThem) {
    const char* bgolly = bgolly_path();
    ASSERT_NE(bgolly, nullptr) << "bgolly (Debian package golly) is needed: scripts/install-deps.sh test";
    const fs::path collection = "/usr/share/golly/Patterns";
    if (!fs::is_directory(collection)) GTEST_SKIP() << "Golly's pattern collection is not installed at " << collection;
    for (const char* name :
         {"Life/Methuselahs/acorn.lif", "Life/Methuselahs/rabbits.lif", "Life-Like/persian-rugs.lif"}) {
        const std::string path = (collection / name).string();
        std::vector<std::string> ours;
        std::string rule, error, golly;
        ASSERT_TRUE(read_cells(path, &ours, &rule, &error)) << name << ": " << error;
        ASSERT_TRUE(golly_reads(bgolly, path, (folder_ / "g.rle").string(), false, &golly)) << name;
        EXPECT_EQ(normalized(ours, 0), normalized(decode_rle(golly), 0)) << name << "\n" << golly;
        EXPECT_FALSE(ours.empty()) << name;
        expect_golly_rule(rule, golly, name);
    }
}

// The most nodes a macrocell file of a grid may have is no less than bgolly writes for a pattern
// as varied as the grid allows: random cells filling the whole grid, in both parities of its side.
TEST_F(GollyOracle, BgollysTreeOfAPatternFillingTheGridIsRead) {
    const char* bgolly = bgolly_path();
    ASSERT_NE(bgolly, nullptr) << "bgolly (Debian package golly) is needed: scripts/install-deps.sh test";
    std::mt19937 random(2024);
    for (const int side : {255, 257}) {
        std::vector<std::string> rows(static_cast<size_t>(side));
        std::string rle = "x = " + std::to_string(side) + ", y = " + std::to_string(side) + ", rule = B1/S0\n";
        for (std::string& row : rows) {
            for (int x = 0; x < side; ++x) row += (random() & 1) ? '#' : '.';
            for (char c : row) rle += c == '#' ? "o" : "b";
            rle += "$\n";
        }
        rle += "!\n";
        const std::string start = (folder_ / "random.rle").string(), tree = (folder_ / "random.mc").string();
        std::ofstream(start) << rle;
        std::string written, rule, error;
        ASSERT_TRUE(golly_reads(bgolly, start, tree, true, &written)) << side;
        std::vector<std::string> ours;
        ASSERT_TRUE(read_cells(tree, &ours, &rule, &error, side)) << side << ": " << error;
        EXPECT_EQ(normalized(ours, 0), normalized(rows, 0)) << side;
    }
}

}  // namespace
