// The atlas's type and frames: labels under the bars, a frame around all-dead thumbnails only.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/worker_pool.h"
#include "output/indexed_picture.h"
#include "raster/rule_bar_glyphs.h"
#include "render/rule_atlas.h"

namespace {

// Rule 0 dies at once; 12359 grows from the centre.
AtlasRequest two_rules() {
    AtlasRequest request;
    request.grid_size = 31;
    request.generations = 15;
    request.rules = {{0, false}, {0b1000101110, false}};
    return request;
}

uint8_t at(const IndexedPicture& picture, int32_t x, int32_t y) {
    return picture.pixels[static_cast<size_t>(y) * picture.width + x];
}

int32_t palette_index_of(const IndexedPicture& picture, RgbValue color) {
    for (size_t i = 0; i < picture.palette.size(); ++i)
        if (picture.palette[i] == color) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace

TEST(AtlasLabels, FrameOnlyAroundDeadThumbnailsAndOnlyWhenAsked) {
    vexilant::WorkerPool pool(2);
    AtlasRequest request = two_rules();
    IndexedPicture plain, framed;
    ASSERT_TRUE(draw_rule_atlas(request, &pool, &plain, {}));
    request.frame_empty = true;
    ASSERT_TRUE(draw_rule_atlas(request, &pool, &framed, {}));
    const int32_t grey = palette_index_of(framed, RULE_BAR_GREY);
    ASSERT_GE(grey, 0);
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    atlas_thumbnail_origin(request, 0, &x0, &y0);
    atlas_thumbnail_origin(request, 1, &x1, &y1);
    const int32_t n = request.grid_size;
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(at(plain, x0 + i, y0), 0) << i;  // without the frame: the dead colour, like the gap
        EXPECT_EQ(at(framed, x0 + i, y0), grey) << i;
        EXPECT_EQ(at(framed, x0 + i, y0 + n - 1), grey) << i;
        EXPECT_EQ(at(framed, x0, y0 + i), grey) << i;
        EXPECT_EQ(at(framed, x0 + n - 1, y0 + i), grey) << i;
    }
    EXPECT_EQ(at(framed, x0 + n / 2, y0 + n / 2), 0);  // inside, the cells stay dead
    // The living thumbnail is as without the frame.
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) ASSERT_EQ(at(framed, x1 + x, y1 + y), at(plain, x1 + x, y1 + y));
}

// Inked (live-colour) pixels of the picture in a rectangle.
int32_t inked_in(const IndexedPicture& picture, int32_t x, int32_t y, int32_t w, int32_t h) {
    int32_t inked = 0;
    for (int32_t row = 0; row < h; ++row)
        for (int32_t i = 0; i < w; ++i) inked += at(picture, x + i, y + row) == 1;
    return inked;
}

TEST(AtlasLabels, LabelsFitTheirPlaceAndACaptionFollowsInTheLiveColour) {
    vexilant::WorkerPool pool(3);
    AtlasRequest request = two_rules();
    int64_t plain_width = 0, plain_height = 0;
    atlas_size(request, &plain_width, &plain_height);
    const int32_t n = request.grid_size;
    for (int32_t pixels : {10, 24}) {
        request.labels = {"(none)\ndies out", "12359\nperiod 123456"};
        request.caption = "2 rules, 31 x 31 cells, dead boundary, from the centre cell, at generation 15";
        request.label_pixels = pixels;
        atlas_lay_out_text(&request);
        // The widest label is wider than the cells: the place grows for it, the cells centred in it.
        ASSERT_GT(request.place_width, n) << pixels;
        EXPECT_EQ(request.label_rows, atlas_label_rows(2, pixels));
        ASSERT_FALSE(request.caption_lines.empty());
        int64_t width = 0, height = 0;
        atlas_size(request, &width, &height);
        EXPECT_EQ(width, ATLAS_GAP + 2 * (request.place_width + ATLAS_GAP));
        EXPECT_EQ(height, plain_height + request.label_rows + request.caption_rows);
        IndexedPicture picture, again;
        ASSERT_TRUE(draw_rule_atlas(request, &pool, &picture, {}));
        vexilant::WorkerPool one(1);
        ASSERT_TRUE(draw_rule_atlas(request, &one, &again, {}));
        for (int32_t index = 0; index < 2; ++index) {
            int32_t x = 0, y = 0, lx = 0, ly = 0;
            atlas_thumbnail_origin(request, index, &x, &y);
            atlas_label_origin(request, index, &lx, &ly);
            EXPECT_EQ(x - lx, (request.place_width - n) / 2);
            EXPECT_EQ(ly, y + n + RULE_BAR_HEIGHT);
            const int32_t inked = inked_in(picture, lx, ly, request.place_width, request.label_rows);
            EXPECT_GT(inked, 4 * pixels) << index;  // two lines of type, not a few stray pixels
            EXPECT_LT(inked, request.place_width * request.label_rows / 2) << index;
            // None of the type is cut at the place's edges: its outer columns stay dead.
            EXPECT_EQ(inked_in(picture, lx, ly, 1, request.label_rows), 0) << index;
            EXPECT_EQ(inked_in(picture, lx + request.place_width - 1, ly, 1, request.label_rows), 0) << index;
        }
        // The caption is under the thumbnails, in type as large as the labels'.
        const int32_t caption_top = static_cast<int32_t>(height) - request.caption_rows;
        EXPECT_GT(inked_in(picture, 0, caption_top, static_cast<int32_t>(width), request.caption_rows), 8 * pixels);
        // The same picture on one thread and on three.
        EXPECT_EQ(std::string(picture.pixels.get(), picture.pixels.get() + width * height),
                  std::string(again.pixels.get(), again.pixels.get() + width * height));
    }
}
