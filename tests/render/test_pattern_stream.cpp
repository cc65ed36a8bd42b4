// A long pattern text refused by its first lines before the rest is read, and a macrocell file's
// tree read once and kept with the file.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/macrocell_reader.h"
#include "engine/pattern_reader.h"
#include "render/render.h"
#include "support/render_args.h"
#include "support/scratch_folder.h"

using namespace vexilant;

namespace {

// A FIFO fed with `start` and then `line` over and over, by a thread of its own, until its reader
// goes away (or 512 MiB, far more than any case here may read).
class EndlessFifo {
  public:
    EndlessFifo(const std::string& path, std::string start, std::string line) {
        if (mkfifo(path.c_str(), 0600) != 0) return;
        writer_ = std::thread([this, path, start = std::move(start), line = std::move(line)] {
            // The reader's going is EPIPE here, not SIGPIPE ending the tests.
            sigset_t pipe_signal;
            sigemptyset(&pipe_signal);
            sigaddset(&pipe_signal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
            // Opened without waiting, again and again until the reader is there or 20 s have gone,
            // so a reader that never comes leaves no thread hanging.
            int fd = -1;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (fd < 0) return;
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            std::string more;
            while (more.size() < (size_t{1} << 16)) more += line;
            const std::string first = start + more;
            for (const std::string* piece = &first; written_ < (int64_t{512} << 20); piece = &more) {
                const ssize_t put = write(fd, piece->data(), piece->size());
                if (put < 0 && errno == EINTR) continue;
                if (put < 0) break;
                written_ += put;
            }
            close(fd);
        });
    }
    ~EndlessFifo() {
        if (writer_.joinable()) writer_.join();
    }
    // Bytes written, once the reader has gone.
    int64_t written() {
        if (writer_.joinable()) writer_.join();
        return written_;
    }

  private:
    std::thread writer_;
    std::atomic<int64_t> written_{0};
};

using PatternStream = ScratchFolderTest;

// Each text goes on without end: refused by what its start says (a rule no grid here runs, a box
// or a tree too large for the grid), before more than a few pieces of it are read.
TEST_F(PatternStream, AnEndlessTextIsRefusedByItsStart) {
    const struct {
        const char* start;
        const char* line;
        const char* said;
    } cases[] = {
        {"", "oooooooo",
         "the file names no rule, so it is Golly's default B3/S23; the rule 'B3/S23' is no block-sum rule"},
        {"!Name: x\n", ".O.O.O.\n", "the file names no rule, so it is Golly's default B3/S23"},
        {"#C a long one\nx = 7, y = 7, rule = B3/S23\n", "7o$\n", "the rule 'B3/S23' is no block-sum rule"},
        {"x = 999, y = 999, rule = B1/S0\n", "999o$\n",
         "the pattern of 999 x 999 cells is larger than the grid of 63 x 63 (give a larger -s)"},
        {"[M2] (golly 3.3)\n#R B1/S0\n", "........$\n",
         "line 346: the macrocell tree has more than 343 nodes, more than a pattern that fits a grid of 63 x "
         "63 has"},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string path = (folder_ / ("endless-" + std::to_string(index++))).string();
        EndlessFifo fifo(path, c.start, c.line);
        RenderOptions options =
            parse_render_words({"-s", "63", "--pattern", path, "-o", (folder_ / "x.bmp").string()});
        ASSERT_TRUE(options.proceed) << options.error;
        testing::internal::CaptureStderr();
        EXPECT_EQ(render_picture(options), 1) << c.start;
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed.rfind("vexilant-render: " + path + ": " + c.said, 0), 0u) << printed;
        EXPECT_LT(fifo.written(), int64_t{4} << 20) << c.start << ": read on after its start was refused";
    }
}

// What bgolly writes for a small pattern in B1357/S02468: a glider, and 4 rows below it a domino
// and a cell, in a box of 9 x 8.
constexpr const char* GOLLY_TREE =
    "[M2] (golly 3.3)\n#R B1357/S02468\n$$$$$$$.*$\n4 0 0 1 0\n..*$***$$$$......**$\n$$$$$$*$\n4 3 4 0 0\n5 "
    "0 2 0 5\n";

std::vector<std::pair<int64_t, int64_t>> cells_of(const std::string& text, const PatternFile& file) {
    std::vector<std::pair<int64_t, int64_t>> cells;
    std::string error;
    auto visit = [](int64_t x, int64_t y, int64_t length, void* context) {
        auto* list = static_cast<std::vector<std::pair<int64_t, int64_t>>*>(context);
        for (int64_t i = 0; i < length; ++i) list->push_back({x + i, y});
    };
    EXPECT_TRUE(scan_pattern_cells(text, file, visit, &cells, &error)) << error;
    return cells;
}

// The tree is read with the file and kept: its copies share it, and every scan of the cells (up
// to three when a pattern is placed) walks it instead of reading the text again.
TEST(MacrocellTree, IsReadOnceAndKeptWithTheFile) {
    PatternFile file;
    std::string error;
    ASSERT_TRUE(read_pattern_file(GOLLY_TREE, &file, &error)) << error;
    ASSERT_NE(file.macrocell_tree, nullptr);
    EXPECT_EQ(file.macrocell_tree->nodes.size(), 7u);  // the empty node and the six lines
    const PatternFile copy = file;
    EXPECT_EQ(copy.macrocell_tree, file.macrocell_tree);
    const auto cells = cells_of(GOLLY_TREE, file);
    EXPECT_EQ(cells.size(), 8u);
    EXPECT_EQ(cells_of("", copy), cells) << "scanned from the kept tree, not from the text";
    EXPECT_EQ(file.box_width, 9);
    EXPECT_EQ(file.box_height, 8);
}

// The node count is checked against the grid before any node is built; a tree that fits is read.
TEST(MacrocellTree, MoreNodesThanAPatternOfTheGridHasAreRefusedBeforeTheTreeIsBuilt) {
    EXPECT_EQ(macrocell_node_limit(63), 343);
    std::string text = "[M2] (golly 3.3)\n#R B1/S0\n";
    for (int i = 0; i < 343; ++i) text += "*$\n";
    PatternFile file;
    std::string error;
    EXPECT_TRUE(read_pattern_file(text, &file, &error, 63)) << error;
    text += "*$\n";
    EXPECT_FALSE(read_pattern_file(text, &file, &error, 63));
    EXPECT_EQ(error,
              "line 346: the macrocell tree has more than 343 nodes, more than a pattern that fits a grid "
              "of 63 x 63 has");
    EXPECT_EQ(file.macrocell_tree, nullptr);
}

}  // namespace
