// The rule bar's pixels: the grey strip, the eleven buttons and their glyphs.
// SPDX-License-Identifier: MIT
#include "raster/rule_bar_glyphs.h"

#include "raster/canvas.h"

namespace {

constexpr RgbValue BAR_GREY = RULE_BAR_GREY;   // GRAY_BRUSH
constexpr RgbValue ON_FILL = RULE_BAR_BLACK;   // BLACK_BRUSH, strokes in WHITE_PEN
constexpr RgbValue OFF_FILL = RULE_BAR_WHITE;  // WHITE_BRUSH, strokes in BLACK_PEN

// Glyph coordinates, named for the button's own xl, xm, xr, yt, ym, yb; the "beyond" ones lie
// one pixel past a stroke so that line-to, which leaves out its end point, still draws it.
enum GlyphX : uint8_t { XL, XM, XR, XL_BEFORE, XR_BEYOND };
enum GlyphY : uint8_t { YT, YM, YB, YB_BEYOND };

struct GlyphPoint {
    GlyphX x;
    GlyphY y;
};

// One polyline: a move-to to points[0], then a line-to to each further point.
struct Stroke {
    uint8_t count;
    GlyphPoint points[6];
};

struct Glyph {
    uint8_t stroke_count;
    Stroke strokes[2];
};

// Buttons 0..9 show their digit, button 10 the M of mirror mode. The 4 has no upper right stroke.
constexpr Glyph GLYPHS[RULE_BUTTON_COUNT] = {
    {0, {}},
    {1, {{2, {{XM, YT}, {XM, YB_BEYOND}}}}},
    {1, {{6, {{XL, YT}, {XR, YT}, {XR, YM}, {XL, YM}, {XL, YB}, {XR_BEYOND, YB}}}}},
    {2, {{2, {{XL, YM}, {XR, YM}}}, {4, {{XL, YT}, {XR, YT}, {XR, YB}, {XL_BEFORE, YB}}}}},
    {1, {{4, {{XL, YT}, {XL, YM}, {XR, YM}, {XR, YB_BEYOND}}}}},
    {1, {{6, {{XR, YT}, {XL, YT}, {XL, YM}, {XR, YM}, {XR, YB}, {XL_BEFORE, YB}}}}},
    {1, {{6, {{XR, YT}, {XL, YT}, {XL, YB}, {XR, YB}, {XR, YM}, {XL, YM}}}}},
    {1, {{3, {{XL, YT}, {XR, YT}, {XR, YB_BEYOND}}}}},
    {2, {{2, {{XL, YM}, {XR, YM}}}, {5, {{XL, YT}, {XR, YT}, {XR, YB}, {XL, YB}, {XL, YT}}}}},
    {1, {{6, {{XL, YB}, {XR, YB}, {XR, YT}, {XL, YT}, {XL, YM}, {XR, YM}}}}},
    {1, {{5, {{XL, YB}, {XL, YT}, {XM, YM}, {XR, YT}, {XR, YB_BEYOND}}}}},
};

struct GlyphFrame {
    int32_t xl, xm, xr, yt, ym, yb;
};

int32_t frame_x(const GlyphFrame& f, GlyphX x) {
    switch (x) {
        case XL:
            return f.xl;
        case XM:
            return f.xm;
        case XR:
            return f.xr;
        case XL_BEFORE:
            return f.xl - 1;
        case XR_BEYOND:
            return f.xr + 1;
    }
    return f.xl;
}

int32_t frame_y(const GlyphFrame& f, GlyphY y) {
    switch (y) {
        case YT:
            return f.yt;
        case YM:
            return f.ym;
        case YB:
            return f.yb;
        case YB_BEYOND:
            return f.yb + 1;
    }
    return f.yt;
}

}  // namespace

void draw_rule_bar_on(Canvas* dc, int32_t n, int32_t top, const uint8_t* rule_table, bool mirror) {
    canvas_fill_rect(dc, Rect{0, top, n, top + RULE_BAR_HEIGHT}, BAR_GREY);

    for (int c = 0; c < RULE_BUTTON_COUNT; ++c) {
        const int32_t left = static_cast<int32_t>(int64_t{c} * n / RULE_BUTTON_COUNT) + 1;
        const int32_t right = static_cast<int32_t>(int64_t{c + 1} * n / RULE_BUTTON_COUNT) - 1;
        const bool on = c <= 9 ? rule_table[c] != 0 : mirror;
        canvas_fill_rect(dc, Rect{left, top + 1, right, top + 15}, on ? ON_FILL : OFF_FILL);

        GlyphFrame f;
        f.xl = left + 1;
        f.xr = right - 2;
        f.xm = (f.xl + f.xr) / 2;
        f.yt = top + 2;
        f.ym = top + 7;
        f.yb = top + 13;
        // On grids too narrow for a glyph (N below 23) the strokes of the last buttons would
        // reach past the bar's right edge, over the picture in fullscreen, where clear_rule_bar
        // would never remove them; such a glyph is left out and its button shows only its colour.
        const int32_t highest_x = f.xl > f.xr + 1 ? f.xl : f.xr + 1;
        if (highest_x >= n) continue;

        const RgbValue pen = on ? OFF_FILL : ON_FILL;
        const Glyph& glyph = GLYPHS[c];
        for (int s = 0; s < glyph.stroke_count; ++s) {
            const Stroke& stroke = glyph.strokes[s];
            canvas_move_to(dc, frame_x(f, stroke.points[0].x), frame_y(f, stroke.points[0].y));
            for (int p = 1; p < stroke.count; ++p)
                canvas_line_to(dc, frame_x(f, stroke.points[p].x), frame_y(f, stroke.points[p].y), pen);
        }
    }
}
