// Export and colour swap as the running program does them: what W and Ctrl+C take is the picture
// last drawn, in the palette of that moment.
// SPDX-License-Identifier: MIT
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "behaviour/program_harness.h"
#include "engine/cell_picture.h"
#include "output/bmp_file.h"
#include "output/file_write.h"
#include "output/picture_file.h"
#include "support/file_bytes.h"

using namespace vexilant;

namespace {

using ExportInProgram = ProgramTest;

std::string temp_file(const char* name) { return testing::TempDir() + name; }

}  // namespace

// During a run with drawing off the cells move on, but the picture stays the last one drawn.
TEST_F(ExportInProgram, RunWithDrawingOffExportsTheLastDrawnGeneration) {
    const std::string path = temp_file("vexilant-export-drawing-off.bmp");
    std::vector<uint8_t> expected;
    double drawn_total = 0;
    headless_answer_save(true, path);
    int code = run_vexilant(
        {"-s", "63"}, {at_idle([] { post_click(true, 5, 5); }),
                       when([] { return app.generation_total >= 40; }, [] { post_click(true, 5, 5); }),
                       when([] { return app.updates_off != 0; },
                            [&] {
                                expected = bmp_file_bytes(*app.image_info, app.image_bits);
                                drawn_total = app.generation_total;
                            }),
                       when([&] { return app.generation_total >= drawn_total + 7; }, [] { post_key('W'); }),
                       when([] { return !headless_save_requests().empty(); },
                            [&] {
                                // The cells moved on; the picture is the generation of the moment drawing
                                // went off, computed here apart from the program.
                                const std::vector<uint8_t> drawn =
                                    grown_picture(63, "12359", int(drawn_total));
                                EXPECT_NE(picture_of(app.cur_cells, 63), drawn);
                                std::vector<uint8_t> bits(static_cast<size_t>(image_bytes(63, 63)), 0);
                                for (int32_t row = 0; row < 63; ++row)
                                    std::memcpy(&bits[(62 - row) * image_stride(63)], &drawn[row * 63], 63);
                                EXPECT_EQ(expected, bmp_file_bytes(*app.image_info, bits.data()));
                                end_program();
                            })});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file(path), expected);
    std::remove(path.c_str());
}

// Ctrl+I exchanges the palette, not the pixels: the BMP holds the swapped entries, the PNG the
// swapped colours, the cells stay.
TEST_F(ExportInProgram, ExportAfterColourSwapHoldsTheExchangedPalette) {
    const std::string bmp_path = temp_file("vexilant-swapped.bmp");
    const std::string png_path = temp_file("vexilant-swapped.png");
    headless_answer_save(true, bmp_path);
    headless_answer_save(true, png_path);
    std::vector<uint8_t> bits_before;
    int code = run_vexilant({}, {at_idle([&] {
                                     bits_before.assign(app.image_bits, app.image_bits + 127 * 128);
                                     post_key('I', MOD_CONTROL);
                                     post_key('W');
                                     post_key('W');
                                 }),
                                 at_idle([] { end_program(); })});
    EXPECT_EQ(code, 0);
    const std::vector<uint8_t> bmp = read_file(bmp_path);
    ASSERT_EQ(bmp.size(), 16318u);
    const uint8_t swapped_palette[8] = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&bmp[54], swapped_palette, 8), 0);
    EXPECT_TRUE(std::equal(bits_before.begin(), bits_before.end(), bmp.begin() + 62));

    const std::vector<uint8_t> png = read_file(png_path);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> gray(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, gray.data(), 0, nullptr));
    const std::vector<uint8_t> live = grown_picture(127, "12359", 63);
    for (size_t i = 0; i < live.size(); ++i) ASSERT_EQ(gray[i], live[i] ? 0 : 255) << i;
    std::remove(bmp_path.c_str());
    std::remove(png_path.c_str());
}

// A one-cell grid has no growth to come: the live centre cell must still reach the window and W,
// as the batch renderer writes it.
TEST_F(ExportInProgram, SingleCellGridShowsAndExportsTheLiveCell) {
    const std::string path = temp_file("vexilant-single-cell.bmp");
    headless_answer_save(true, path);
    int code = run_vexilant({"-s", "1"}, {at_idle([] {
                                              EXPECT_EQ(canvas_pixel(0, 0), 0xFFFFFFu);
                                              post_key('W');
                                          }),
                                          at_idle([] { end_program(); })});
    EXPECT_EQ(code, 0);
    const std::vector<uint8_t> bmp = read_file(path);
    ASSERT_EQ(bmp.size(), 66u);
    EXPECT_EQ(bmp[62], 1);
    std::remove(path.c_str());
}

// W to a FIFO that no program reads: the save says why and the program goes on, instead of
// waiting in open() for a reader that never comes (the program stops here within a few moments
// or the harness's limit fails it).
TEST_F(ExportInProgram, ExportToAFifoWithoutReaderSaysSoAndGoesOn) {
    const std::string fifo = temp_file("vexilant-export-fifo");
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    headless_answer_save(true, fifo);
    int code = run_vexilant({"-s", "31"},
                            {at_idle([] { post_key('W'); }),
                             when([] { return !headless_message_boxes().empty(); }, [] { end_program(); })});
    EXPECT_EQ(code, 0);
    ASSERT_EQ(headless_message_boxes().size(), 1u);
    EXPECT_EQ(headless_message_boxes()[0].text,
              "Cannot write " + fifo + ": no program is reading from the FIFO");
    std::remove(fifo.c_str());
    set_fifo_open_waits(true);  // the program made its writes not wait; the other tests write as the renderer
}
