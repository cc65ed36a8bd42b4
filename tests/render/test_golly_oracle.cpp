// Golly's bgolly as an outside oracle: it continues the RLE the renderer writes exactly as the
// renderer itself does, on the bounded plane and, in mirror mode, on the torus.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "render/render.h"
#include "support/file_bytes.h"
#include "support/render_args.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A pattern as rows of '.' and '#', decoded here on its own (only b, o, $, ! and counts), so the
// check does not lean on the program's own reader.
std::vector<std::string> decode_rle(const std::string& text) {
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
        const long times = count == 0 ? 1 : count;
        count = 0;
        if (c == 'b' || c == 'o') rows.back().append(static_cast<size_t>(times), c == 'o' ? '#' : '.');
        if (c == '$') rows.resize(rows.size() + static_cast<size_t>(times));
        if (c == '!') break;
    }
    return rows;
}

// The live cells of rows, shifted so the live cells' box starts at (0, 0); on a torus of side
// `torus` (0: none) the shift is the one of the least cell in (y, x) order after every cyclic one.
std::vector<std::pair<int, int>> normalized(const std::vector<std::string>& rows, int torus) {
    std::vector<std::pair<int, int>> cells;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        for (int x = 0; x < static_cast<int>(rows[y].size()); ++x)
            if (rows[y][x] == '#') cells.push_back({y, x});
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
    for (int sy = 0; sy < torus; ++sy)
        for (int sx = 0; sx < torus; ++sx) {
            std::vector<std::pair<int, int>> moved;
            for (auto [y, x] : cells) moved.push_back({(y + sy) % torus, (x + sx) % torus});
            std::sort(moved.begin(), moved.end());
            if (best.empty() || moved < best) best = moved;
        }
    return best;
}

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
        const std::string command = std::string(bgolly) + " -q -q -m " + std::to_string(c.g + c.k) + " -o '" + out +
                                    "' '" + (folder_ / "start.rle").string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<uint8_t> golly_bytes = read_file(out);
        const std::string golly(golly_bytes.begin(), golly_bytes.end());
        const int torus = c.mirror ? c.size - 1 : 0;
        EXPECT_EQ(normalized(decode_rle(golly), torus), normalized(decode_rle(expected), torus))
            << start << " then " << c.k << " more in bgolly\n"
            << golly << "\nexpected\n"
            << expected;
        if (c.mirror) continue;
        // And back: bgolly's file (a box of the live cells, no position) read with --pattern is
        // the renderer's own picture of generation g + k.
        const std::string size = " -s " + std::to_string(c.size);
        EXPECT_EQ(render_file(size + " -g 0 --pattern " + out, "back.bmp"), render_file(later, "direct.bmp"))
            << start << " then " << c.k << " more in bgolly, read back";
    }
}

}  // namespace
