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

TEST(AtlasLabels, LabelsAddRowsOfTypeInTheLiveColour) {
    vexilant::WorkerPool pool(3);
    AtlasRequest request = two_rules();
    int64_t plain_width = 0, plain_height = 0;
    atlas_size(request, &plain_width, &plain_height);
    request.labels = {"(none)\ndies out", "12359\nno cycle"};
    request.label_rows = atlas_label_rows(2);
    int64_t width = 0, height = 0;
    atlas_size(request, &width, &height);
    EXPECT_EQ(width, plain_width);
    EXPECT_EQ(height, plain_height + request.label_rows);
    IndexedPicture picture, again;
    ASSERT_TRUE(draw_rule_atlas(request, &pool, &picture, {}));
    vexilant::WorkerPool one(1);
    ASSERT_TRUE(draw_rule_atlas(request, &one, &again, {}));
    const int32_t n = request.grid_size;
    for (int32_t index = 0; index < 2; ++index) {
        int32_t x = 0, y = 0;
        atlas_thumbnail_origin(request, index, &x, &y);
        int32_t inked = 0;
        for (int32_t row = 0; row < request.label_rows; ++row)
            for (int32_t i = 0; i < n; ++i) inked += at(picture, x + i, y + n + RULE_BAR_HEIGHT + row) == 1;
        EXPECT_GT(inked, 40) << index;  // two lines of type, not a few stray pixels
        EXPECT_LT(inked, n * request.label_rows / 2) << index;
    }
    // The same picture on one thread and on three.
    EXPECT_EQ(std::string(picture.pixels.get(), picture.pixels.get() + width * height),
              std::string(again.pixels.get(), again.pixels.get() + width * height));
}
