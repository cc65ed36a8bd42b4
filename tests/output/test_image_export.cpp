// W through the save dialog, the start folder and name of the dialog, and the clipboard copy.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "display/cell_image.h"
#include "engine/cell_edits.h"
#include "engine/cell_picture.h"
#include "engine/image_expansion.h"
#include "engine/octant_store.h"
#include "export/image_export.h"
#include "output/bmp_file.h"
#include "output/picture_file.h"
#include "output/rle_file.h"
#include "platform/headless/headless.h"
#include "support/file_bytes.h"
#include "support/octant_fixture.h"

using namespace vexilant;

namespace fs = std::filesystem;

namespace {

class ImageExport : public testing::Test {
  protected:
    fs::path folder;
    void SetUp() override {
        headless_reset();
        reset_app_state();
        ASSERT_TRUE(init_cell_image(127, 127, app.color0, app.color1));
        OwnedOctant cells = make_octant(127);
        cells.get()[4] = 1;
        expand_octant(app.image_bits, cells.get(), 127);
        // The current cells, for the pattern forms: the centre cell and one ring two cells out.
        app.grid_size = 127;
        app.cur_cells = alloc_octant(127);
        app.cur_cells[cell_index(0, 0)] = 1;
        for (int32_t x = 0; x <= 2; ++x) app.cur_cells[cell_index(x, 2)] = 1;
        app.rule_table[1] = app.rule_table[5] = 1;
        app.generation_total = 7;
        folder = fs::temp_directory_path() / ("vexilant-export-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        fs::permissions(folder, fs::perms::owner_all);
        fs::remove_all(folder);
        reset_app_state();
    }
};

}  // namespace

TEST_F(ImageExport, SplitsTheRememberedPath) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    const Case cases[] = {{"/home/ann/pics/out.bmp", "/home/ann/pics", "out.bmp"},
                          {"/out.bmp", "/", "out.bmp"},
                          {"pics/a.png", "pics", "a.png"},
                          {"/tmp/", "/tmp", ""}};
    for (const Case& c : cases) {
        std::string f, n;
        split_export_path(c.path, &f, &n);
        EXPECT_EQ(f, c.folder) << c.path;
        EXPECT_EQ(n, c.name) << c.path;
    }
    std::string f, n;
    split_export_path("out.bmp", &f, &n);
    EXPECT_EQ(f, fs::current_path().string());
    EXPECT_EQ(n, "out.bmp");
}

TEST_F(ImageExport, FirstDialogOffersOutBmpThenTheChosenFolder) {
    const std::string chosen = (folder / "first.bmp").string();
    headless_answer_save(true, chosen);
    export_bmp(nullptr);
    ASSERT_EQ(headless_save_requests().size(), 1u);
    const HeadlessSaveRequest& first = headless_save_requests()[0];
    EXPECT_EQ(first.title, "Export BMP");
    EXPECT_EQ(first.start_folder, fs::current_path().string());
    EXPECT_EQ(first.start_name, "out.bmp");
    EXPECT_EQ(first.filters,
              (std::vector<std::string>{"Bitmaps (*.bmp)", "*.bmp", "PNG images (*.png)", "*.png",
                                        "Golly patterns (*.rle)", "*.rle", "Window as shown (*.png)", "*.png",
                                        "All files (*.*)", "*.*"}));
    EXPECT_EQ(app.export_path, chosen);
    EXPECT_EQ(read_file(chosen), bmp_file_bytes(*app.image_info, app.image_bits));
    EXPECT_EQ(read_file(chosen).size(), 16318u);

    headless_answer_save(false, "");
    export_bmp(nullptr);
    ASSERT_EQ(headless_save_requests().size(), 2u);
    EXPECT_EQ(headless_save_requests()[1].start_folder, folder.string());
    EXPECT_EQ(headless_save_requests()[1].start_name, "first.bmp");
    EXPECT_EQ(app.export_path, chosen);  // cancel keeps the remembered path
    EXPECT_TRUE(headless_message_boxes().empty());
}

TEST_F(ImageExport, LongPathsAreKeptWhole) {
    fs::path deep = folder;
    while (deep.string().size() < 400) deep /= "a-rather-long-folder-name";
    fs::create_directories(deep);
    const std::string chosen = (deep / "picture.png").string();
    headless_answer_save(true, chosen);
    export_bmp(nullptr);
    EXPECT_EQ(app.export_path, chosen);
    const std::vector<uint8_t> bytes = read_file(chosen);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P');
}

TEST_F(ImageExport, UnwritableFolderIsReportedAndKeepsTheEarlierFile) {
    const fs::path target = folder / "sub" / "kept.bmp";
    fs::create_directories(target.parent_path());
    { std::ofstream(target) << "earlier"; }
    // Root ignores permission bits, so make the folder unwritable by replacing it with a file
    // of the same name for the second attempt: the path's folder then does not exist.
    headless_answer_save(true, (folder / "missing" / "x.bmp").string());
    export_bmp(nullptr);
    ASSERT_EQ(headless_message_boxes().size(), 1u);
    EXPECT_NE(headless_message_boxes()[0].text.find((folder / "missing" / "x.bmp").string()),
              std::string::npos);
    EXPECT_NE(headless_message_boxes()[0].text.find("No such file or directory"), std::string::npos);
    EXPECT_EQ(app.export_path, (folder / "missing" / "x.bmp").string());

    // A directory standing where the file should go cannot be replaced; the earlier file stays.
    fs::create_directories(folder / "sub" / "dir.bmp");
    headless_answer_save(true, (folder / "sub" / "dir.bmp").string());
    export_bmp(nullptr);
    EXPECT_EQ(headless_message_boxes().size(), 2u);
    EXPECT_EQ(read_file(target), (std::vector<uint8_t>{'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
    size_t entries = 0;
    for (auto& e : fs::directory_iterator(folder / "sub")) entries += e.exists();
    EXPECT_EQ(entries, 2u);  // kept.bmp and dir.bmp: no temporary file left behind
}

// A name typed without a dot gets the extension of the pair chosen, and so its form; the bitmap and
// all-files pairs add none, and a name with an extension keeps it whatever the pair.
TEST_F(ImageExport, NameWithoutExtensionTakesTheChosenPairsForm) {
    const std::vector<uint8_t> bmp = bmp_file_bytes(*app.image_info, app.image_bits);
    std::string error;
    const std::vector<uint8_t> png =
        png_file_bytes(*app.image_info, app.image_bits,
                       picture_text(app.rule_table, static_cast<uint64_t>(app.generation_total),
                                    app.grid_size, app.mirror_mode),
                       &error);
    const std::string rle = rle_pattern_text(app.cur_cells, {127, app.rule_table, false, 7});
    struct SuffixCase {
        int filter;
        const char* typed;
        const char* written;
        const std::vector<uint8_t>* bytes;
    };
    const std::vector<uint8_t> rle_bytes(rle.begin(), rle.end());
    const SuffixCase cases[] = {
        {1, "typed", "typed.png", &png},     {2, "cells", "cells.rle", &rle_bytes},
        {0, "plain", "plain", &bmp},         {4, "any", "any", &bmp},
        {1, "named.bmp", "named.bmp", &bmp}, {2, "pic.png", "pic.png", &png},
    };
    for (const SuffixCase& c : cases) {
        headless_answer_save(true, (folder / c.typed).string(), c.filter);
        export_bmp(nullptr);
        EXPECT_EQ(app.export_path, (folder / c.written).string()) << c.typed;
        EXPECT_EQ(read_file((folder / c.written).string()), *c.bytes)
            << c.typed << " under pair " << c.filter;
        fs::remove(folder / c.written);
    }
    // A folder typed under the PNG pair is not given the suffix: the write fails and says so.
    fs::create_directories(folder / "sub");
    headless_answer_save(true, (folder / "sub").string(), 1);
    export_bmp(nullptr);
    EXPECT_EQ(app.export_path, (folder / "sub").string());
    EXPECT_FALSE(fs::exists(folder / "sub.png"));
    EXPECT_EQ(headless_message_boxes().size(), 1u);
    EXPECT_TRUE(fs::is_empty(folder / "sub"));
}

TEST_F(ImageExport, RleNameWritesTheCellsAsAGollyPattern) {
    const fs::path target = folder / "cells.RLE";
    headless_answer_save(true, target.string());
    export_bmp(nullptr);
    const PatternFacts facts = {127, app.rule_table, false, 7};
    const std::string expected = rle_pattern_text(app.cur_cells, facts);
    const std::vector<uint8_t> written = read_file(target.string());
    EXPECT_EQ(std::string(written.begin(), written.end()), expected);
    EXPECT_NE(expected.find("x = 127, y = 127, rule = B15/S04:P127,127\n"), std::string::npos) << expected;
    EXPECT_TRUE(headless_message_boxes().empty());
}

// A rule with B0: the viewer's pattern file and its clipboard text carry the note that Golly will
// not continue them exactly, as the renderer's file does.
TEST_F(ImageExport, PatternOfAB0RuleSaysSoInTheFileAndTheClipboardText) {
    app.rule_table[0] = 1;
    const fs::path target = folder / "b0.rle";
    headless_answer_save(true, target.string());
    export_bmp(nullptr);
    copy_image_to_clipboard();
    const std::vector<uint8_t> written = read_file(target.string());
    const std::string text(written.begin(), written.end());
    EXPECT_NE(text.find("\n#C Note: the rule has B0 (block sum 0): the pattern written is exact,\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("rule = B015/S04:P127,127\n"), std::string::npos) << text;
    EXPECT_EQ(headless_clipboard().at("text/plain"), written);
}

TEST_F(ImageExport, ClipboardHoldsPngAndBmp) {
    copy_image_to_clipboard();
    EXPECT_EQ(headless_clipboard_forms_not_made(), 3u) << "Ctrl+C offers the forms; a reader has them made";
    const auto& clip = headless_clipboard();
    ASSERT_EQ(clip.count("text/plain"), 1u);
    const PatternFacts facts = {127, app.rule_table, false, 7};
    const std::string rle = rle_pattern_text(app.cur_cells, facts);
    EXPECT_EQ(clip.at("text/plain"), std::vector<uint8_t>(rle.begin(), rle.end()));
    ASSERT_EQ(clip.count("image/bmp"), 1u);
    ASSERT_EQ(clip.count("image/png"), 1u);
    EXPECT_EQ(clip.at("image/bmp"), bmp_file_bytes(*app.image_info, app.image_bits));
    std::string error;
    EXPECT_EQ(clip.at("image/png"),
              png_file_bytes(*app.image_info, app.image_bits,
                             picture_text(app.rule_table, static_cast<uint64_t>(app.generation_total),
                                          app.grid_size, app.mirror_mode),
                             &error));
    EXPECT_EQ(dib_bytes(*app.image_info, app.image_bits).size(), 16304u);
}

// What a reader gets is the picture and the cells of the moment of Ctrl+C, even when it asks after
// the program has drawn and stepped on.
TEST_F(ImageExport, ClipboardKeepsTheMomentOfTheCopy) {
    const std::vector<uint8_t> bmp = bmp_file_bytes(*app.image_info, app.image_bits);
    const std::string rle = rle_pattern_text(app.cur_cells, {127, app.rule_table, false, 7});
    copy_image_to_clipboard();
    std::memset(app.image_bits, 1, static_cast<size_t>(image_bytes(127, 127)));
    invert_cells(app.cur_cells, 127);
    app.generation_total = 99;
    const auto& clip = headless_clipboard();
    EXPECT_EQ(clip.at("image/bmp"), bmp);
    EXPECT_EQ(clip.at("text/plain"), std::vector<uint8_t>(rle.begin(), rle.end()));
}
