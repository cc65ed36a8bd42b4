// W with the "Window as shown" filter: the client area's pixels as they were when W was pressed.
// SPDX-License-Identifier: MIT
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "behaviour/program_harness.h"
#include "raster/canvas.h"
#include "support/file_bytes.h"
#include "tools/flood_fill.h"

namespace {

using WindowAsShown = ProgramTest;

// The filter pair's index in the dialog, found by its text as the user sees it.
int window_as_shown_filter() {
    const std::vector<std::string>& filters = headless_save_requests().back().filters;
    for (size_t i = 0; i < filters.size(); i += 2)
        if (filters[i] == "Window as shown (*.png)") return static_cast<int>(i / 2);
    return -1;
}

std::vector<uint32_t> canvas_words() {
    const Canvas* canvas = app.window_dc;
    return std::vector<uint32_t>(canvas->pixels, canvas->pixels + canvas->width * canvas->height);
}

// The PNG's pixels as 0x00RRGGBB words; empty when it is not an 8-bit RGB PNG of width x height.
std::vector<uint32_t> png_words(const std::string& path, int32_t width, int32_t height) {
    const std::vector<uint8_t> bytes = read_file(path);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    const bool rgb = image.format == PNG_FORMAT_RGB;
    if (!rgb || static_cast<int32_t>(image.width) != width || static_cast<int32_t>(image.height) != height) {
        png_image_free(&image);
        return {};
    }
    std::vector<uint8_t> rgb_bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb_bytes.data(), 0, nullptr)) return {};
    std::vector<uint32_t> words(rgb_bytes.size() / 3);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] =
            (uint32_t{rgb_bytes[3 * i]} << 16) | (uint32_t{rgb_bytes[3 * i + 1]} << 8) | rgb_bytes[3 * i + 2];
    return words;
}

bool holds_color(const std::vector<uint32_t>& words, uint32_t color) {
    for (uint32_t word : words)
        if ((word & 0xFFFFFF) == color) return true;
    return false;
}

// A gradient colour: neither the cells' black and white nor the bar's grey.
bool holds_other_colors(const std::vector<uint32_t>& words) {
    for (uint32_t word : words) {
        const uint32_t color = word & 0xFFFFFF;
        if (color != 0x000000 && color != 0xFFFFFF && color != 0x808080) return true;
    }
    return false;
}

}  // namespace

// Window mode with the rule bar, after a gradient fill: the fill's colours, the bar and the cells,
// exactly as on the canvas, even though the name asks for nothing in particular.
TEST_F(WindowAsShown, WritesTheClientAreaAfterAGradientFill) {
    const std::string path = testing::TempDir() + "vexilant-window-as-shown.bmp";
    std::vector<uint32_t> shown;
    int32_t width = 0, height = 0;
    int filter = -1;
    int code = run_vexilant({"-s", "63"}, {at_idle([] { post_key('R'); }), at_idle([&] {
                                               // The dead region around the pattern, filled with its seven
                                               // mirror images.
                                               gradient_flood_fill(app.main_window, 2, 2, true, false,
                                                                   0xFFFF00, 0xFF0000);
                                               shown = canvas_words();
                                               width = app.window_dc->width;
                                               height = app.window_dc->height;
                                               headless_answer_save(true, path, 3);
                                               post_key('W');
                                           }),
                                           at_idle([&] {
                                               filter = window_as_shown_filter();
                                               end_program();
                                           })});
    EXPECT_EQ(code, 0);
    ASSERT_EQ(filter, 3) << "the test answers the dialog with pair 3";
    EXPECT_EQ(width, 63);
    EXPECT_EQ(height, 63 + 16);
    EXPECT_TRUE(holds_other_colors(shown)) << "the fill did not happen; the check would prove little";
    EXPECT_TRUE(holds_color(shown, 0x808080)) << "no rule bar on the canvas";
    EXPECT_EQ(png_words(path, width, height), shown);
    std::remove(path.c_str());
}

// Tiled fullscreen: the whole screen, the black margins and the tile, as one RGB PNG. The name is
// typed without extension, and the pair's own ".png" is added.
TEST_F(WindowAsShown, WritesTheScreenInTiledFullscreen) {
    const std::string typed = testing::TempDir() + "vexilant-window-tiled";
    const std::string path = typed + ".png";
    headless_set_screen_size(400, 300);
    std::vector<uint32_t> shown;
    int code = run_vexilant({"-s", "63"}, {at_idle([] { post_key(VK_F11); }), at_idle([&] {
                                               ASSERT_EQ(app.display_mode, DISPLAY_TILED);
                                               shown = canvas_words();
                                               headless_answer_save(true, typed, 3);
                                               post_key('W');
                                           }),
                                           at_idle([] { end_program(); })});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(app.export_path, path);
    EXPECT_EQ(png_words(path, 400, 300), shown);
    std::remove(path.c_str());
}

// The other pairs keep writing the cells: pair 1 with a .png name is the two-colour cell picture.
TEST_F(WindowAsShown, OtherFiltersStillWriteTheCells) {
    const std::string path = testing::TempDir() + "vexilant-cells.png";
    int code = run_vexilant({"-s", "63"}, {at_idle([] { post_key('R'); }), at_idle([&] {
                                               headless_answer_save(true, path, 1);
                                               post_key('W');
                                           }),
                                           at_idle([] { end_program(); })});
    EXPECT_EQ(code, 0);
    const std::vector<uint8_t> bytes = read_file(path);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    EXPECT_EQ(image.width, 63u);
    EXPECT_EQ(image.height, 63u);  // the cells only, without the bar
    EXPECT_NE(image.format & PNG_FORMAT_FLAG_COLORMAP, 0u);
    png_image_free(&image);
    std::remove(path.c_str());
}
