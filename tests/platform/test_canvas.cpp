// Tests of the software canvas: fills, lines, the cell picture 1:1 and stretched, inversion,
// pixel reads, the surface block copies, resizing and the dirty rectangle.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/cell_picture.h"
#include "raster/canvas.h"

using namespace vexilant;

namespace {

using PixelSet = std::set<std::pair<int32_t, int32_t>>;

// A canvas that a failing assertion cannot leak; it passes for the Canvas* it owns.
struct TestCanvas {
    Canvas* canvas;
    TestCanvas(int32_t w, int32_t h) : canvas(canvas_create(w, h)) {}
    ~TestCanvas() { canvas_destroy(canvas); }
    TestCanvas(const TestCanvas&) = delete;
    TestCanvas& operator=(const TestCanvas&) = delete;
    operator Canvas*() const { return canvas; }
    Canvas* operator->() const { return canvas; }
};

uint32_t word_at(const Canvas* c, int32_t x, int32_t y) { return c->pixels[y * c->width + x]; }

bool same_rect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool rect_empty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Every pixel is `inside` at the listed points and `outside` elsewhere.
void expect_pixels(const Canvas* c, const PixelSet& points, uint32_t inside, uint32_t outside) {
    for (int32_t y = 0; y < c->height; ++y)
        for (int32_t x = 0; x < c->width; ++x) {
            uint32_t want = points.count({x, y}) ? inside : outside;
            ASSERT_EQ(word_at(c, x, y), want) << "at (" << x << ", " << y << ")";
        }
}

// The textbook Bresenham loop with its running decision value: the minor axis advances when the
// line passes strictly beyond the midpoint. The end point is left out, as line-to does.
PixelSet reference_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    PixelSet out;
    int64_t dx = x1 > x0 ? x1 - x0 : x0 - x1;
    int64_t dy = y1 > y0 ? y1 - y0 : y0 - y1;
    int64_t sx = x1 >= x0 ? 1 : -1;
    int64_t sy = y1 >= y0 ? 1 : -1;
    int64_t x = x0, y = y0;
    if (dx >= dy) {
        int64_t d = 2 * dy - dx;
        for (int64_t i = 0; i < dx; ++i) {
            out.insert({static_cast<int32_t>(x), static_cast<int32_t>(y)});
            if (d > 0) {
                y += sy;
                d -= 2 * dx;
            }
            d += 2 * dy;
            x += sx;
        }
    } else {
        int64_t d = 2 * dx - dy;
        for (int64_t i = 0; i < dy; ++i) {
            out.insert({static_cast<int32_t>(x), static_cast<int32_t>(y)});
            if (d > 0) {
                x += sx;
                d -= 2 * dy;
            }
            d += 2 * dx;
            y += sy;
        }
    }
    return out;
}

PixelSet on_canvas(const PixelSet& points, int32_t w, int32_t h) {
    PixelSet out;
    for (auto& p : points)
        if (p.first >= 0 && p.second >= 0 && p.first < w && p.second < h) out.insert(p);
    return out;
}

// A cell picture given top row first as text ('1' live, anything else dead), stored bottom-up.
struct Picture {
    ImageInfo info{};
    std::vector<uint8_t> bits;

    Picture(const std::vector<const char*>& rows, RgbValue c0, RgbValue c1) {
        int32_t w = static_cast<int32_t>(std::strlen(rows[0]));
        int32_t h = static_cast<int32_t>(rows.size());
        info.bi_size = 40;
        info.bi_width = w;
        info.bi_height = h;
        info.bi_planes = 1;
        info.bi_bit_count = 8;
        info.bi_size_image = static_cast<uint32_t>(image_bytes(w, h));
        info.bi_clr_used = 2;
        info.palette[0] = c0;
        info.palette[1] = c1;
        bits.assign(image_bytes(w, h), 0x55);  // padding that must never be drawn
        for (int32_t t = 0; t < h; ++t)
            for (int32_t x = 0; x < w; ++x) bits[(h - 1 - t) * image_stride(w) + x] = rows[t][x] == '1';
    }
    // The colour of the cell in column x, row t from the top.
    uint32_t at(int32_t x, int32_t t) const {
        return info.palette[bits[(info.bi_height - 1 - t) * image_stride(info.bi_width) + x] & 1] & 0xFFFFFF;
    }
};

// A random picture of side n with the eight symmetries of the square.
Picture symmetric_picture(int32_t n, uint32_t seed, RgbValue c0, RgbValue c1) {
    std::mt19937 rng(seed);
    std::vector<std::string> rows(n, std::string(n, '0'));
    for (int32_t y = 0; y <= n / 2; ++y)
        for (int32_t x = 0; x <= y; ++x) {
            char v = (rng() & 1) ? '1' : '0';
            int32_t a[2] = {x, n - 1 - x}, b[2] = {y, n - 1 - y};
            for (int32_t p : a)
                for (int32_t q : b) rows[q][p] = rows[p][q] = v;
        }
    std::vector<const char*> text;
    for (auto& r : rows) text.push_back(r.c_str());
    return Picture(text, c0, c1);
}

class CanvasTest : public ::testing::Test {
  protected:
    void SetUp() override {
        canvas = canvas_create(16, 12);
        ASSERT_NE(canvas, nullptr);
    }
    void TearDown() override { canvas_destroy(canvas); }
    Canvas* canvas = nullptr;
};

TEST_F(CanvasTest, CreateIsBlackAndClean) {
    EXPECT_EQ(canvas->width, 16);
    EXPECT_EQ(canvas->height, 12);
    expect_pixels(canvas, {}, 0, 0);
    EXPECT_TRUE(rect_empty(canvas_take_dirty(canvas)));
}

TEST_F(CanvasTest, FillHasExclusiveRightAndBottomEdgesAndClips) {
    canvas_fill_rect(canvas, Rect{2, 3, 5, 6}, 0x123456);
    PixelSet inside;
    for (int32_t y = 3; y < 6; ++y)
        for (int32_t x = 2; x < 5; ++x) inside.insert({x, y});
    expect_pixels(canvas, inside, 0x123456, 0);

    // Off the canvas on every side: only the canvas changes; the colour's top byte is dropped.
    canvas_fill_rect(canvas, Rect{-100, -100, 100, 100}, 0xAB00FF00);
    expect_pixels(canvas, {}, 0x0000FF00, 0x0000FF00);

    // Empty and inverted rectangles draw nothing.
    canvas_take_dirty(canvas);
    canvas_fill_rect(canvas, Rect{4, 4, 4, 9}, 0xFFFFFF);
    canvas_fill_rect(canvas, Rect{9, 9, 3, 3}, 0xFFFFFF);
    canvas_fill_rect(canvas, Rect{16, 0, 20, 12}, 0xFFFFFF);
    expect_pixels(canvas, {}, 0x0000FF00, 0x0000FF00);
    EXPECT_TRUE(rect_empty(canvas_take_dirty(canvas)));
}

TEST_F(CanvasTest, StraightLinesLeaveOutTheEndPoint) {
    struct Case {
        Point from, to;
        PixelSet drawn;
    };
    const Case cases[] = {
        {{2, 5}, {7, 5}, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
        {{7, 5}, {2, 5}, {{7, 5}, {6, 5}, {5, 5}, {4, 5}, {3, 5}}},
        {{3, 1}, {3, 4}, {{3, 1}, {3, 2}, {3, 3}}},
        {{3, 4}, {3, 1}, {{3, 4}, {3, 3}, {3, 2}}},
        {{4, 4}, {4, 4}, {}},                         // zero length: nothing
        {{-5, 2}, {3, 2}, {{0, 2}, {1, 2}, {2, 2}}},  // clipped at the left
        {{14, 11}, {14, 30}, {{14, 11}}},             // clipped at the bottom
        {{20, 3}, {30, 3}, {}},                       // wholly outside
    };
    for (const Case& c : cases) {
        canvas_fill_rect(canvas, Rect{0, 0, 16, 12}, 0);
        canvas_move_to(canvas, c.from.x, c.from.y);
        canvas_line_to(canvas, c.to.x, c.to.y, 0xFFFFFF);
        SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y);
        expect_pixels(canvas, c.drawn, 0xFFFFFF, 0);
        EXPECT_EQ(canvas->pen.x, c.to.x);
        EXPECT_EQ(canvas->pen.y, c.to.y);
    }
}

TEST_F(CanvasTest, PolylineContinuesFromTheCurrentPoint) {
    // An L from (2,2) down to (2,6) and right to (6,6): the corner comes from the second stroke,
    // and the last end point is left out.
    canvas_move_to(canvas, 2, 2);
    canvas_line_to(canvas, 2, 6, 0x00FF00);
    canvas_line_to(canvas, 6, 6, 0x00FF00);
    expect_pixels(canvas, {{2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {3, 6}, {4, 6}, {5, 6}}, 0x00FF00, 0);
}

TEST(CanvasSlanted, StrokesOfTheMGlyphAtN127) {
    // Button 10 at N = 127 in fullscreen: xl 117, xm 120, xr 124, yt 2, ym 7. Worked by hand:
    // down the left diagonal x advances at 3/5 of a pixel per row, rounding to nearest.
    TestCanvas c(127, 16);
    canvas_move_to(c, 117, 2);
    canvas_line_to(c, 120, 7, 0xFFFFFF);
    expect_pixels(c, {{117, 2}, {118, 3}, {118, 4}, {119, 5}, {119, 6}}, 0xFFFFFF, 0);

    canvas_fill_rect(c, Rect{0, 0, 127, 16}, 0);
    canvas_line_to(c, 124, 2, 0xFFFFFF);  // from the current point (120, 7)
    expect_pixels(c, {{120, 7}, {121, 6}, {122, 5}, {122, 4}, {123, 3}}, 0xFFFFFF, 0);
}

TEST(CanvasSlanted, MidpointTiesStayOnTheStartPointsSide) {
    // (0,0) -> (10,5) meets a tie at every odd x; stepping from either end keeps the start row.
    TestCanvas c(12, 8);
    canvas_move_to(c, 0, 0);
    canvas_line_to(c, 10, 5, 0xFFFFFF);
    expect_pixels(c, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}, {8, 4}, {9, 4}},
                  0xFFFFFF, 0);
    canvas_fill_rect(c, Rect{0, 0, 12, 8}, 0);
    canvas_move_to(c, 10, 5);
    canvas_line_to(c, 0, 0, 0xFFFFFF);
    expect_pixels(c, {{10, 5}, {9, 5}, {8, 4}, {7, 4}, {6, 3}, {5, 3}, {4, 2}, {3, 2}, {2, 1}, {1, 1}},
                  0xFFFFFF, 0);
}

TEST(CanvasSlanted, MatchesTheStepwiseLoopAlsoFromFarOffTheCanvas) {
    TestCanvas c(40, 30);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> near(-10, 50), far(-5000, 5000);
    for (int k = 0; k < 400; ++k) {
        bool far_start = k % 4 == 0;
        int32_t x0 = far_start ? far(rng) : near(rng), y0 = far_start ? far(rng) : near(rng);
        int32_t x1 = near(rng), y1 = near(rng);
        canvas_fill_rect(c, Rect{0, 0, 40, 30}, 0);
        canvas_take_dirty(c);
        canvas_move_to(c, x0, y0);
        canvas_line_to(c, x1, y1, 0xFFFFFF);
        SCOPED_TRACE(testing::Message() << x0 << "," << y0 << " -> " << x1 << "," << y1);
        PixelSet want = on_canvas(reference_line(x0, y0, x1, y1), 40, 30);
        expect_pixels(c, want, 0xFFFFFF, 0);
        // The dirty rectangle is the bounding box of what was drawn.
        Rect d = canvas_take_dirty(c);
        if (want.empty()) {
            EXPECT_TRUE(rect_empty(d));
        } else {
            Rect box{40, 30, -1, -1};
            for (auto& p : want) {
                box.left = std::min(box.left, p.first);
                box.top = std::min(box.top, p.second);
                box.right = std::max(box.right, p.first + 1);
                box.bottom = std::max(box.bottom, p.second + 1);
            }
            EXPECT_TRUE(same_rect(d, box));
        }
    }
}

TEST_F(CanvasTest, DrawCellsIsBottomUpWithLiteralPaletteColours) {
    // Memory row 0 is the bottom row. The palette's top byte never reaches the canvas.
    Picture pic({"011", "100"}, 0x112233, 0xFFAABBCC);
    ASSERT_EQ(pic.bits[0], 1);  // memory row 0 = "100"
    pic.bits[4 + 1] = 3;        // a stray byte reads by its low bit: live
    pic.bits[4 + 2] = 2;        // ... dead
    canvas_draw_cells(canvas, 1, 1, pic.info, pic.bits.data());
    EXPECT_EQ(word_at(canvas, 1, 1), 0x112233u);
    EXPECT_EQ(word_at(canvas, 2, 1), 0xAABBCCu);
    EXPECT_EQ(word_at(canvas, 3, 1), 0x112233u);
    EXPECT_EQ(word_at(canvas, 1, 2), 0xAABBCCu);
    EXPECT_EQ(word_at(canvas, 2, 2), 0x112233u);
    EXPECT_EQ(word_at(canvas, 3, 2), 0x112233u);
    EXPECT_EQ(word_at(canvas, 4, 1), 0u);  // the padding byte is not a pixel
    EXPECT_EQ(word_at(canvas, 0, 0), 0u);
    EXPECT_TRUE(same_rect(canvas_take_dirty(canvas), Rect{1, 1, 4, 3}));
}

TEST_F(CanvasTest, DrawCellsClipsAtEveryEdge) {
    Picture pic({"1000", "0100", "0010", "0001", "1111"}, 0x000001, 0xFFFFFF);
    for (Point at : {Point{-2, -3}, Point{14, 9}, Point{-1, 10}}) {
        canvas_fill_rect(canvas, Rect{0, 0, 16, 12}, 0x777777);
        canvas_take_dirty(canvas);
        canvas_draw_cells(canvas, at.x, at.y, pic.info, pic.bits.data());
        Rect box{16, 12, 0, 0};
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                int32_t px = x - at.x, t = y - at.y;
                bool covered = px >= 0 && px < 4 && t >= 0 && t < 5;
                ASSERT_EQ(word_at(canvas, x, y), covered ? pic.at(px, t) : 0x777777u) << x << "," << y;
                if (covered)
                    box = Rect{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                               std::max(box.bottom, y + 1)};
            }
        EXPECT_TRUE(same_rect(canvas_take_dirty(canvas), box));
    }
    canvas_draw_cells(canvas, 100, 100, pic.info, pic.bits.data());
    EXPECT_TRUE(rect_empty(canvas_take_dirty(canvas)));
}

// Both filters on the same cases.
class CanvasStretch : public ::testing::TestWithParam<bool> {};

TEST_P(CanvasStretch, IntegerUpscaleGivesExactBlocksTheRightWayUp) {
    const bool smoothing = GetParam();
    Picture pic({"110", "001", "011"}, 0x102030, 0xF0E0D0);
    TestCanvas c(12, 12);
    canvas_stretch_cells(c, Rect{1, 2, 10, 11}, pic.info, pic.bits.data(), smoothing);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            bool in = x >= 1 && x < 10 && y >= 2 && y < 11;
            ASSERT_EQ(word_at(c, x, y), in ? pic.at((x - 1) / 3, (y - 2) / 3) : 0u) << x << "," << y;
        }
    EXPECT_TRUE(same_rect(canvas_take_dirty(c), Rect{1, 2, 10, 11}));
}

TEST_P(CanvasStretch, UniformPictureStaysUniformAtAnyScale) {
    const bool smoothing = GetParam();
    Picture dead({"00000", "00000", "00000", "00000", "00000"}, 0x3A7BC5, 0xFFFFFF);
    Picture live({"11111", "11111", "11111", "11111", "11111"}, 0x000000, 0x3A7BC5);
    TestCanvas c(40, 40);
    for (const Picture* pic : {&dead, &live})
        for (Rect dest : {Rect{0, 0, 13, 11}, Rect{3, 1, 5, 4}, Rect{0, 0, 37, 37}}) {
            canvas_fill_rect(c, Rect{0, 0, 40, 40}, 0);
            canvas_stretch_cells(c, dest, pic->info, pic->bits.data(), smoothing);
            for (int32_t y = dest.top; y < dest.bottom; ++y)
                for (int32_t x = dest.left; x < dest.right; ++x) ASSERT_EQ(word_at(c, x, y), 0x3A7BC5u);
        }
}

TEST_P(CanvasStretch, SymmetricPictureStaysSymmetric) {
    // An odd side never puts a destination centre on a source boundary, so both filters keep the
    // eight symmetries of the square, up- and downscaled.
    const bool smoothing = GetParam();
    Picture pic = symmetric_picture(15, 3, 0x204060, 0xE0C0A0);
    for (int32_t side : {11, 40, 127}) {
        TestCanvas c(side, side);
        canvas_stretch_cells(c, Rect{0, 0, side, side}, pic.info, pic.bits.data(), smoothing);
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                uint32_t v = word_at(c, x, y);
                ASSERT_EQ(v, word_at(c, y, x)) << side << ": " << x << "," << y;
                ASSERT_EQ(v, word_at(c, side - 1 - x, y)) << side << ": " << x << "," << y;
                ASSERT_EQ(v, word_at(c, x, side - 1 - y)) << side << ": " << x << "," << y;
            }
    }
}

TEST_P(CanvasStretch, ClippingDoesNotMoveThePicture) {
    // The visible part of a stretch hanging off the canvas equals that part drawn in full.
    const bool smoothing = GetParam();
    Picture pic = symmetric_picture(7, 11, 0x000000, 0xFFFFFF);
    pic.bits[0] ^= 1;  // break the symmetry so a flipped result would show
    TestCanvas full(30, 30);
    TestCanvas part(16, 12);
    canvas_stretch_cells(full, Rect{0, 0, 20, 14}, pic.info, pic.bits.data(), smoothing);
    canvas_stretch_cells(part, Rect{-6, -4, 14, 10}, pic.info, pic.bits.data(), smoothing);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            uint32_t want = (x < 14 && y < 10) ? word_at(full, x + 6, y + 4) : 0;
            ASSERT_EQ(word_at(part, x, y), want) << x << "," << y;
        }
    EXPECT_TRUE(same_rect(canvas_take_dirty(part), Rect{0, 0, 14, 10}));
}

INSTANTIATE_TEST_SUITE_P(Canvas, CanvasStretch, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Smoothing" : "Nearest"; });

TEST(CanvasSmoothing, AreaAverageOfAHandWorkedCase) {
    // 3 x 3 onto 2 x 2: each destination pixel covers 1.5 x 1.5 source pixels, weights (2, 1, 0)
    // and (0, 1, 2) in thirds per axis, 9 in all. The top-left output covers the live top-left
    // cell with weight 2 x 2 = 4: per channel (4 * live + 5 * dead) / 9, rounded:
    //   red (4*240 + 5*16) / 9 = 115.6 -> 116, green (4*224 + 5*32) / 9 = 117.3 -> 117,
    //   blue (4*208 + 5*48) / 9 = 119.1 -> 119.
    // The bottom-right output mirrors it; the other two give one of the live cells a zero weight
    // on one axis each, so they stay dead.
    Picture pic({"100", "000", "001"}, 0x102030, 0xF0E0D0);
    TestCanvas c(2, 2);
    canvas_stretch_cells(c, Rect{0, 0, 2, 2}, pic.info, pic.bits.data(), true);
    EXPECT_EQ(word_at(c, 0, 0), 0x747577u);
    EXPECT_EQ(word_at(c, 1, 1), 0x747577u);
    EXPECT_EQ(word_at(c, 1, 0), 0x102030u);  // neither live cell reaches it
    EXPECT_EQ(word_at(c, 0, 1), 0x102030u);

    // A 2:1 shrink of one live and one dead cell is an exact half: it rounds up.
    Picture pair({"10"}, 0x000000, 0xFFFFFF);
    canvas_stretch_cells(c, Rect{0, 0, 1, 1}, pair.info, pair.bits.data(), true);
    EXPECT_EQ(word_at(c, 0, 0), 0x808080u);
}

TEST(CanvasSmoothing, MatchesABruteForceAreaAverage) {
    // Every source pixel against every destination pixel, by the overlap of their spans in units
    // of 1 / (src * dst): no windows, no repeated rows, no colour table.
    struct Case {
        int32_t n, dw, dh;
    };
    const Case cases[] = {{5, 7, 7}, {7, 3, 4}, {9, 20, 13}, {15, 15, 8}, {31, 70, 45}};
    for (const Case& k : cases) {
        Picture pic = symmetric_picture(k.n, 17 + k.n, 0x0A1B2C, 0xF1E2D3);
        pic.bits[1] ^= 1;
        TestCanvas c(k.dw, k.dh);
        canvas_stretch_cells(c, Rect{0, 0, k.dw, k.dh}, pic.info, pic.bits.data(), true);
        auto overlap = [](int64_t d, int64_t s, int64_t src, int64_t dst) {
            int64_t lo = std::max(d * src, s * dst), hi = std::min((d + 1) * src, (s + 1) * dst);
            return hi > lo ? hi - lo : 0;
        };
        const int64_t total = int64_t{k.n} * k.n;
        for (int32_t y = 0; y < k.dh; ++y)
            for (int32_t x = 0; x < k.dw; ++x) {
                int64_t sum[3] = {0, 0, 0};
                for (int32_t t = 0; t < k.n; ++t)
                    for (int32_t s = 0; s < k.n; ++s) {
                        int64_t w = overlap(x, s, k.n, k.dw) * overlap(y, t, k.n, k.dh);
                        for (int ch = 0; ch < 3; ++ch) sum[ch] += w * ((pic.at(s, t) >> (8 * ch)) & 0xFF);
                    }
                uint32_t want = 0;
                for (int ch = 0; ch < 3; ++ch)
                    want |= static_cast<uint32_t>((sum[ch] + total / 2) / total) << (8 * ch);
                ASSERT_EQ(word_at(c, x, y), want)
                    << k.n << " -> " << k.dw << "x" << k.dh << " at " << x << "," << y;
            }
    }
}

TEST(CanvasSmoothing, OneToOneEqualsTheDirectDraw) {
    Picture pic = symmetric_picture(127, 5, 0x0000FF, 0xFFFF00);
    TestCanvas a(130, 130);
    TestCanvas b(130, 130);
    canvas_draw_cells(a, 2, 1, pic.info, pic.bits.data());
    canvas_stretch_cells(b, Rect{2, 1, 129, 128}, pic.info, pic.bits.data(), true);
    EXPECT_EQ(std::memcmp(a->pixels, b->pixels, 130 * 130 * 4), 0);
}

TEST_F(CanvasTest, InvertFlipsColourBitsOnlyAndTwiceRestores) {
    canvas_fill_rect(canvas, Rect{0, 0, 8, 12}, 0x123456);
    canvas_take_dirty(canvas);
    canvas_invert_rect(canvas, Rect{-4, 2, 100, 5});
    EXPECT_TRUE(same_rect(canvas_take_dirty(canvas), Rect{0, 2, 16, 5}));
    EXPECT_EQ(word_at(canvas, 0, 2), 0xEDCBA9u);
    EXPECT_EQ(word_at(canvas, 15, 4), 0xFFFFFFu);
    EXPECT_EQ(word_at(canvas, 0, 1), 0x123456u);
    EXPECT_EQ(word_at(canvas, 15, 5), 0u);
    canvas_invert_rect(canvas, Rect{-4, 2, 100, 5});
    EXPECT_EQ(word_at(canvas, 0, 2), 0x123456u);
    EXPECT_EQ(word_at(canvas, 15, 4), 0u);
}

TEST_F(CanvasTest, GetPixelGivesColorrefOrInvalid) {
    canvas_fill_rect(canvas, Rect{3, 4, 4, 5}, 0x123456);
    EXPECT_EQ(canvas_get_pixel(canvas, 3, 4), 0x563412u);
    EXPECT_EQ(canvas_get_pixel(canvas, 0, 0), 0u);
    EXPECT_EQ(canvas_get_pixel(canvas, 15, 11), 0u);
    for (Point p : {Point{-1, 0}, Point{0, -1}, Point{16, 0}, Point{0, 12}, Point{INT32_MIN, INT32_MAX}})
        EXPECT_EQ(canvas_get_pixel(canvas, p.x, p.y), CLR_INVALID) << p.x << "," << p.y;
    EXPECT_TRUE(same_rect(canvas_take_dirty(canvas), Rect{3, 4, 4, 5}));  // reads change nothing
}

// A canvas whose every pixel names its own position.
void number_pixels(Canvas* c) {
    for (int32_t y = 0; y < c->height; ++y)
        for (int32_t x = 0; x < c->width; ++x) c->pixels[y * c->width + x] = 0x010000u | (y << 8) | x;
}

TEST_F(CanvasTest, SurfaceCopiesFollowTheBottomUpIndexRule) {
    number_pixels(canvas);
    const int32_t W = 16, H = 12;

    std::vector<uint32_t> plain(W * H, 0xDEADBEEF);
    canvas_copy_to_surface(canvas, 0, 0, W, H, plain.data(), W, H, 0, 0);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) ASSERT_EQ(plain[(H - 1 - y) * W + x], word_at(canvas, x, y));

    // Framed: window (x, y) at surface (x + 1, y + 1); the ring keeps what it held.
    std::vector<uint32_t> framed((W + 2) * (H + 2), 0xDEADBEEF);
    canvas_copy_to_surface(canvas, 0, 0, W, H, framed.data(), W + 2, H + 2, 1, 1);
    EXPECT_EQ(framed[H * (W + 2) + 1], word_at(canvas, 0, 0));
    EXPECT_EQ(framed[2 * W + 2], word_at(canvas, W - 1, H - 1));
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) ASSERT_EQ(framed[(H - y) * (W + 2) + x + 1], word_at(canvas, x, y));
    for (int32_t x = 0; x < W + 2; ++x) {
        EXPECT_EQ(framed[x], 0xDEADBEEFu);
        EXPECT_EQ(framed[(H + 1) * (W + 2) + x], 0xDEADBEEFu);
    }

    // Back from the framed surface with a changed word, whose top byte does not reach the canvas.
    framed[(H - 5) * (W + 2) + 7 + 1] = 0xFF00ABCD;  // window (7, 5)
    canvas_take_dirty(canvas);
    canvas_copy_from_surface(canvas, 0, 0, W, W, framed.data(), W + 2, H + 2, 1, 1);
    EXPECT_EQ(word_at(canvas, 7, 5), 0x0000ABCDu);
    EXPECT_EQ(word_at(canvas, 6, 5), 0x010506u);
    EXPECT_TRUE(same_rect(canvas_take_dirty(canvas), Rect{0, 0, W, H}));  // the W x W square, clipped
}

TEST_F(CanvasTest, SurfaceCopiesClipOnBothSides) {
    number_pixels(canvas);
    const uint32_t fresh = 0xDEADBEEF;
    // A 6 x 5 surface, block of 10 x 10 from canvas (12, 9) to surface (-2, 1): the overlap is
    // i in [2, 4) (canvas x 14..15, surface x 0..1) and j in [0, 3) (canvas y 9..11, surface y 1..3).
    std::vector<uint32_t> s(6 * 5, fresh);
    canvas_copy_to_surface(canvas, 12, 9, 10, 10, s.data(), 6, 5, -2, 1);
    for (int32_t sy = 0; sy < 5; ++sy)
        for (int32_t sx = 0; sx < 6; ++sx) {
            uint32_t got = s[(5 - 1 - sy) * 6 + sx];
            bool copied = sx < 2 && sy >= 1 && sy < 4;
            ASSERT_EQ(got, copied ? word_at(canvas, sx + 14, sy - 1 + 9) : fresh) << sx << "," << sy;
        }

    // The same block back onto a black canvas lands where it came from, and only there.
    canvas_fill_rect(canvas, Rect{0, 0, 16, 12}, 0);
    canvas_take_dirty(canvas);
    canvas_copy_from_surface(canvas, 12, 9, 10, 10, s.data(), 6, 5, -2, 1);
    EXPECT_TRUE(same_rect(canvas_take_dirty(canvas), Rect{14, 9, 16, 12}));
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            bool in = x >= 14 && y >= 9;
            ASSERT_EQ(word_at(canvas, x, y), in ? (0x010000u | (y << 8) | x) : 0u) << x << "," << y;
        }

    // Blocks wholly off either side copy nothing.
    canvas_copy_from_surface(canvas, 0, 0, 4, 4, s.data(), 6, 5, 6, 0);
    canvas_copy_from_surface(canvas, -4, 0, 4, 4, s.data(), 6, 5, 0, 0);
    canvas_copy_from_surface(canvas, 0, 0, -3, 4, s.data(), 6, 5, 0, 0);
    EXPECT_TRUE(rect_empty(canvas_take_dirty(canvas)));
}

TEST_F(CanvasTest, ResizeKeepsTheTopLeftAndBlackensTheRest) {
    number_pixels(canvas);
    canvas_take_dirty(canvas);
    canvas_resize(canvas, 20, 8);
    ASSERT_EQ(canvas->width, 20);
    ASSERT_EQ(canvas->height, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 20; ++x)
            ASSERT_EQ(word_at(canvas, x, y), x < 16 ? (0x010000u | (y << 8) | x) : 0u) << x << "," << y;
    EXPECT_TRUE(same_rect(canvas_take_dirty(canvas), Rect{0, 0, 20, 8}));

    canvas_resize(canvas, 10, 14);
    for (int32_t y = 0; y < 14; ++y)
        for (int32_t x = 0; x < 10; ++x)
            ASSERT_EQ(word_at(canvas, x, y), y < 8 ? (0x010000u | (y << 8) | x) : 0u) << x << "," << y;
    EXPECT_TRUE(same_rect(canvas_take_dirty(canvas), Rect{0, 0, 10, 14}));

    // An empty canvas draws and reads nothing, and can grow again.
    canvas_resize(canvas, 0, 0);
    canvas_fill_rect(canvas, Rect{0, 0, 5, 5}, 0xFFFFFF);
    EXPECT_EQ(canvas_get_pixel(canvas, 0, 0), CLR_INVALID);
    canvas_resize(canvas, 3, 3);
    EXPECT_EQ(canvas_get_pixel(canvas, 2, 2), 0u);
}

TEST_F(CanvasTest, DirtyIsTheUnionOfWhatChangedUntilTaken) {
    canvas_fill_rect(canvas, Rect{2, 3, 4, 5}, 0xFFFFFF);
    canvas_move_to(canvas, 10, 1);
    canvas_line_to(canvas, 10, 20, 0xFFFFFF);  // clipped at the bottom: rows 1..11
    canvas_invert_rect(canvas, Rect{-3, 7, 1, 8});
    EXPECT_TRUE(same_rect(canvas_take_dirty(canvas), Rect{0, 1, 11, 12}));
    EXPECT_TRUE(rect_empty(canvas_take_dirty(canvas)));

    // Operations that change nothing on the canvas leave it empty.
    std::vector<uint32_t> s(16 * 12);
    canvas_copy_to_surface(canvas, 0, 0, 16, 12, s.data(), 16, 12, 0, 0);
    canvas_get_pixel(canvas, 1, 1);
    canvas_move_to(canvas, -5, -5);
    canvas_line_to(canvas, -5, 40, 0xFFFFFF);
    canvas_invert_rect(canvas, Rect{20, 20, 30, 30});
    EXPECT_TRUE(rect_empty(canvas_take_dirty(canvas)));
}

}  // namespace
