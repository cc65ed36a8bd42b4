// A drawn run paints only when the picture is looked at; everything looked at is what painting
// every generation would give: presentations, files, the clipboard, the screen tools.
// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "behaviour/program_harness.h"
#include "engine/cell_picture.h"
#include "output/bmp_file.h"
#include "support/file_bytes.h"

using namespace vexilant;

namespace {

using DeferredPicture = ProgramTest;

constexpr const char* RULE = "12359";

// The bottom-up pixel rows of a picture given top row first, as image_bits holds them.
std::vector<uint8_t> bits_of(const std::vector<uint8_t>& picture, int32_t n) {
    std::vector<uint8_t> bits(static_cast<size_t>(image_bytes(n, n)), 0);
    for (int32_t row = 0; row < n; ++row)
        std::memcpy(&bits[static_cast<size_t>(n - 1 - row) * image_stride(n)],
                    &picture[static_cast<size_t>(row) * n], static_cast<size_t>(n));
    return bits;
}

// The BMP bytes of the picture `generations` generations after the start, in the program's palette.
std::vector<uint8_t> bmp_of_generation(int32_t n, int generations) {
    const std::vector<uint8_t> bits = bits_of(grown_picture(n, RULE, generations), n);
    return bmp_file_bytes(*app.image_info, bits.data());
}

int generation() { return static_cast<int>(app.generation_total); }

// Whether the canvas shows the picture inside rect (canvas coordinates, picture at the origin).
testing::AssertionResult canvas_shows_part(Rect rect, const std::vector<uint8_t>& picture, int32_t n) {
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x) {
            const uint32_t want = picture[static_cast<size_t>(y) * n + x] ? 0xFFFFFFu : 0u;
            if (canvas_pixel(x, y) != want)
                return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x" << std::hex
                                                   << canvas_pixel(x, y) << ", want 0x" << want;
        }
    return testing::AssertionSuccess();
}

}  // namespace

// Between presentations nothing is painted; each presentation shows the newest generation.
TEST_F(DeferredPicture, EveryPresentationShowsTheNewestGeneration) {
    const int32_t n = 63;
    auto checked = std::make_shared<int>(0);
    int code = run_vexilant(
        {"-s", "63"},
        {at_idle([] { post_click(true, 5, 5); }),
         when([] { return generation() >= 40; },
              [] {
                  // No presentation was due since the run started: the window still shows the
                  // generation the loop last went idle with.
                  EXPECT_TRUE(canvas_shows(0, 0, grown_picture(63, RULE, 31), 63));
                  EXPECT_TRUE(app.picture_deferred);
              }),
         presented_when([checked] { return ++*checked == 5; },
                        [] {
                            EXPECT_TRUE(canvas_shows(0, 0, grown_picture(n, RULE, generation()), n));
                            EXPECT_EQ(headless_title(), "Stepping");
                            end_program();
                        })});
    EXPECT_EQ(code, 0);
}

// W and Ctrl+C during a drawn run take the generation computed last, and so does a screen tool.
TEST_F(DeferredPicture, ExportClipboardAndToolsSeeTheLastGenerationComputed) {
    const int32_t n = 63;
    const std::string path = testing::TempDir() + "vexilant-deferred-export.bmp";
    headless_answer_save(true, path);
    auto exported = std::make_shared<std::vector<uint8_t>>();
    auto copied_at = std::make_shared<int>(0);
    auto inverted_at = std::make_shared<int>(0);
    int code = run_vexilant(
        {"-s", "63"},
        {at_idle([] { post_click(true, 5, 5); }),
         when([] { return generation() >= 45; },
              [exported] {
                  *exported = bmp_of_generation(n, generation());
                  post_key('W');
              }),
         when([] { return generation() >= 52; },
              [copied_at] {
                  *copied_at = generation();
                  post_key('C', MOD_CONTROL);
              }),
         when([] { return generation() >= 60; },
              [inverted_at] {
                  *inverted_at = generation();
                  post_key('T');  // inverts the window's pixels
              }),
         at_next_look([copied_at, inverted_at] {
             ASSERT_EQ(headless_clipboard().count("image/bmp"), 1u);
             EXPECT_EQ(headless_clipboard().at("image/bmp"), bmp_of_generation(n, *copied_at));
             EXPECT_EQ(generation(), *inverted_at);
             EXPECT_TRUE(canvas_shows(0, 0, grown_picture(n, RULE, *inverted_at), n, 0xFFFFFF, 0x000000));
             end_program();
         })});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file(path), *exported);
    std::remove(path.c_str());
}

// Drawing turned off during a run: the picture stays the last generation drawn, however long the
// painting of that one had been deferred.
TEST_F(DeferredPicture, DrawingOffKeepsTheLastDrawnGeneration) {
    const int32_t n = 63;
    auto drawn = std::make_shared<int>(0);
    int code = run_vexilant(
        {"-s", "63"},
        {at_idle([] { post_click(true, 5, 5); }),
         when([] { return generation() >= 50; },
              [drawn] {
                  *drawn = generation();
                  post_click(true, 5, 5);  // drawing off
              }),
         when([drawn] { return generation() >= *drawn + 20; }, [] { post_key('C', MOD_CONTROL); }),
         at_next_look([drawn] {
             EXPECT_EQ(headless_clipboard().at("image/bmp"), bmp_of_generation(n, *drawn));
             EXPECT_TRUE(canvas_shows(0, 0, grown_picture(n, RULE, *drawn), n));
             end_program();
         })});
    EXPECT_EQ(code, 0);
}

// A window larger than the screen: a presentation paints the part on the screen; anything that
// reads the rest gets all of it painted first.
TEST_F(DeferredPicture, OffScreenPartIsPaintedWhenRead) {
    const int32_t n = 301;
    headless_set_screen_size(200, 150);
    auto at = std::make_shared<int>(0);
    int code = run_vexilant(
        {"-s", "301"}, {when([] { return generation() >= 150; },  // the growth is done; a run follows
                             [] { post_click(true, 5, 5); }),
                        presented_when([] { return generation() >= 160; },
                                       [n, at] {
                                           *at = generation();
                                           const Rect visible =
                                               platform_visible_client_rect(headless_window());
                                           ASSERT_GT(visible.right, visible.left);
                                           ASSERT_LT(visible.right - visible.left, n);
                                           const std::vector<uint8_t> newest = grown_picture(n, RULE, *at);
                                           EXPECT_TRUE(canvas_shows_part(visible, newest, n));
                                           EXPECT_FALSE(canvas_shows(0, 0, newest, n));  // the rest is older
                                           post_key('C', MOD_CONTROL);
                                       }),
                        at_next_look([at] {
                            EXPECT_EQ(headless_clipboard().at("image/bmp"), bmp_of_generation(n, *at));
                            EXPECT_TRUE(canvas_shows(0, 0, grown_picture(n, RULE, *at), n));
                            end_program();
                        })});
    EXPECT_EQ(code, 0);
}
