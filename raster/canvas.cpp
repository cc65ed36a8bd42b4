// The software canvas: every drawing operation of the program, pixel-exactly, on 32-bit words.
// SPDX-License-Identifier: MIT
#include "raster/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/cell_picture.h"

using namespace vexilant;

namespace {

constexpr uint32_t COLOR_BITS = 0xFFFFFF;

bool rect_empty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The part of [left, right) x [top, bottom) that lies on the canvas, in 64 bits so that no edge
// computed by a caller (x + w) can overflow before it is clipped.
Rect clip_to_canvas(const Canvas* canvas, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    Rect r;
    r.left = static_cast<int32_t>(std::clamp<int64_t>(left, 0, canvas->width));
    r.top = static_cast<int32_t>(std::clamp<int64_t>(top, 0, canvas->height));
    r.right = static_cast<int32_t>(std::clamp<int64_t>(right, 0, canvas->width));
    r.bottom = static_cast<int32_t>(std::clamp<int64_t>(bottom, 0, canvas->height));
    if (rect_empty(r)) return Rect{0, 0, 0, 0};
    return r;
}

// d becomes the smallest rectangle holding d and r; an empty r changes nothing.
void unite(Rect& d, const Rect& r) {
    if (rect_empty(r)) return;
    if (rect_empty(d)) {
        d = r;
        return;
    }
    d.left = std::min(d.left, r.left);
    d.top = std::min(d.top, r.top);
    d.right = std::max(d.right, r.right);
    d.bottom = std::max(d.bottom, r.bottom);
}

void add_dirty(Canvas* canvas, const Rect& r) { unite(canvas->dirty, r); }

// Words of w * h pixels, zeroed (black); null when memory is short. Never asks for zero bytes, so
// an empty canvas still owns a valid pointer.
uint32_t* alloc_pixels(int32_t width, int32_t height) {
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    return static_cast<uint32_t*>(std::calloc(count > 0 ? count : 1, sizeof(uint32_t)));
}

// Palette entry 0 and the bits that differ in entry 1: a pixel byte b becomes
// base ^ (diff & -(b & 1)), a lookup without a branch that only ever reads the low bit.
struct TwoColors {
    uint32_t base;
    uint32_t diff;
};

TwoColors palette_of(const ImageInfo& info) {
    uint32_t c0 = info.palette[0] & COLOR_BITS;
    uint32_t c1 = info.palette[1] & COLOR_BITS;
    return TwoColors{c0, c0 ^ c1};
}

inline uint32_t color_of(const TwoColors& pal, uint8_t byte) {
    return pal.base ^ (pal.diff & (0u - static_cast<uint32_t>(byte & 1)));
}

// ---- Area-averaging weights for one axis of a stretch ----
//
// Source pixel s covers [s * dst, (s + 1) * dst) and destination pixel d covers
// [d * src, (d + 1) * src) in units of 1 / (src * dst) of a destination pixel, so every overlap is
// an integer and the weights of one destination pixel add up to src exactly.
struct AxisWeights {
    int32_t* first;    // per visible destination pixel: its first source pixel
    int32_t* count;    // how many source pixels it overlaps
    int32_t* start;    // index of its first weight in weight
    uint32_t* weight;  // the overlaps of each destination pixel in turn
};

void free_axis(AxisWeights& a) {
    std::free(a.first);
    std::free(a.count);
    std::free(a.start);
    std::free(a.weight);
    a = AxisWeights{};
}

// Weights of destination pixels d0 .. d0 + n - 1 of a src -> dst scale. False when memory is short.
bool build_axis(AxisWeights& a, int64_t src, int64_t dst, int64_t d0, int32_t n) {
    a.first = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * n));
    a.count = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * n));
    a.start = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * n));
    // Each destination pixel overlaps at most src / dst + 2 source pixels; in all the overlaps
    // come to the source pixels crossed plus one boundary per destination pixel.
    int64_t budget = std::min<int64_t>(src, (static_cast<int64_t>(n) * src) / dst + 2) + 2 * n;
    a.weight = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * budget));
    if (!a.first || !a.count || !a.start || !a.weight) {
        free_axis(a);
        return false;
    }
    int32_t used = 0;
    for (int32_t i = 0; i < n; ++i) {
        int64_t d = d0 + i;
        int64_t lo = d * src;
        int64_t hi = lo + src;
        int64_t s_first = lo / dst;
        int64_t s_last = (hi - 1) / dst;
        a.first[i] = static_cast<int32_t>(s_first);
        a.count[i] = static_cast<int32_t>(s_last - s_first + 1);
        a.start[i] = used;
        for (int64_t s = s_first; s <= s_last; ++s) {
            int64_t overlap = std::min(hi, (s + 1) * dst) - std::max(lo, s * dst);
            a.weight[used++] = static_cast<uint32_t>(overlap);
        }
    }
    return true;
}

bool same_weights(const AxisWeights& a, int32_t i, int32_t j) {
    if (a.first[i] != a.first[j] || a.count[i] != a.count[j]) return false;
    return std::memcmp(a.weight + a.start[i], a.weight + a.start[j], sizeof(uint32_t) * a.count[i]) == 0;
}

// The mean colour of a destination pixel of which coverage parts out of total are live (entry 1),
// per channel, rounded to nearest.
uint32_t mean_color(uint32_t c0, uint32_t c1, uint64_t coverage, uint64_t total) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint64_t a = (c0 >> shift) & 0xFF;
        uint64_t b = (c1 >> shift) & 0xFF;
        uint64_t sum = b * coverage + a * (total - coverage);
        out |= static_cast<uint32_t>((sum + total / 2) / total) << shift;
    }
    return out;
}

// Largest coverage total whose colours are tabulated once per stretch instead of divided per pixel.
constexpr uint64_t MEAN_TABLE_LIMIT = 1u << 18;

// The sizes both stretches work with: source picture, destination rectangle, its visible part.
struct StretchSizes {
    int64_t sw, sh;  // source width and height
    int64_t dw, dh;  // destination width and height, 64-bit so the products below cannot overflow
    int32_t vw, vh;  // visible (clipped) part of the destination
    int32_t stride;  // bytes per source row
};

StretchSizes stretch_sizes(const Rect& dest, const Rect& vis, const ImageInfo& info) {
    return {info.bi_width,
            info.bi_height,
            static_cast<int64_t>(dest.right) - dest.left,
            static_cast<int64_t>(dest.bottom) - dest.top,
            vis.right - vis.left,
            vis.bottom - vis.top,
            image_stride(info.bi_width)};
}

void stretch_smooth(Canvas* canvas, const Rect& dest, const Rect& vis, const ImageInfo& info,
                    const uint8_t* bits) {
    const auto [sw, sh, dw, dh, vw, vh, stride] = stretch_sizes(dest, vis, info);
    const uint32_t c0 = info.palette[0] & COLOR_BITS;
    const uint32_t c1 = info.palette[1] & COLOR_BITS;
    const uint64_t total = static_cast<uint64_t>(sw) * static_cast<uint64_t>(sh);

    AxisWeights ax{}, ay{};
    uint64_t* column_sum = static_cast<uint64_t*>(std::malloc(sizeof(uint64_t) * sw));
    uint32_t* table = nullptr;
    if (total <= MEAN_TABLE_LIMIT)
        table = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (total + 1)));
    bool ok = column_sum && (total > MEAN_TABLE_LIMIT || table) &&
              build_axis(ax, sw, dw, vis.left - static_cast<int64_t>(dest.left), vw) &&
              build_axis(ay, sh, dh, vis.top - static_cast<int64_t>(dest.top), vh);
    if (ok) {
        if (table)
            for (uint64_t k = 0; k <= total; ++k) table[k] = mean_color(c0, c1, k, total);
        for (int32_t j = 0; j < vh; ++j) {
            uint32_t* out = canvas->pixels + static_cast<size_t>(vis.top + j) * canvas->width + vis.left;
            // Rows with the same vertical weights as the row above come out the same.
            if (j > 0 && same_weights(ay, j, j - 1)) {
                std::memcpy(out, out - canvas->width, sizeof(uint32_t) * vw);
                continue;
            }
            // Live coverage per source column, weighted over the source rows this row overlaps;
            // source row t from the top is memory row sh - 1 - t.
            std::fill(column_sum, column_sum + sw, uint64_t{0});
            for (int32_t k = 0; k < ay.count[j]; ++k) {
                const uint8_t* row = bits + static_cast<size_t>(sh - 1 - (ay.first[j] + k)) * stride;
                uint64_t wy = ay.weight[ay.start[j] + k];
                for (int64_t s = 0; s < sw; ++s) column_sum[s] += wy * (row[s] & 1);
            }
            for (int32_t i = 0; i < vw; ++i) {
                uint64_t coverage = 0;
                const uint32_t* wx = ax.weight + ax.start[i];
                const uint64_t* cs = column_sum + ax.first[i];
                for (int32_t k = 0; k < ax.count[i]; ++k) coverage += wx[k] * cs[k];
                out[i] = table ? table[coverage] : mean_color(c0, c1, coverage, total);
            }
        }
        add_dirty(canvas, vis);
    }
    free_axis(ax);
    free_axis(ay);
    std::free(column_sum);
    std::free(table);
}

void stretch_nearest(Canvas* canvas, const Rect& dest, const Rect& vis, const ImageInfo& info,
                     const uint8_t* bits) {
    const auto [sw, sh, dw, dh, vw, vh, stride] = stretch_sizes(dest, vis, info);
    const TwoColors pal = palette_of(info);

    // The source pixel whose centre lies nearest the destination pixel's centre:
    // (2d + 1) * src / (2 * dst), below 2^64 for any int32 rectangle and picture.
    auto nearest = [](int64_t d, int64_t src, int64_t dst) {
        return static_cast<int64_t>(((2 * static_cast<uint64_t>(d) + 1) * static_cast<uint64_t>(src)) /
                                    (2 * static_cast<uint64_t>(dst)));
    };
    int32_t* column = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * vw));
    if (!column) return;
    for (int32_t i = 0; i < vw; ++i)
        column[i] = static_cast<int32_t>(nearest(static_cast<int64_t>(vis.left) + i - dest.left, sw, dw));
    int64_t previous_t = -1;
    for (int32_t y = vis.top; y < vis.bottom; ++y) {
        uint32_t* out = canvas->pixels + static_cast<size_t>(y) * canvas->width + vis.left;
        int64_t t = nearest(static_cast<int64_t>(y) - dest.top, sh, dh);
        if (t == previous_t) {
            std::memcpy(out, out - canvas->width, sizeof(uint32_t) * vw);
            continue;
        }
        previous_t = t;
        const uint8_t* row = bits + static_cast<size_t>(sh - 1 - t) * stride;
        for (int32_t i = 0; i < vw; ++i) out[i] = color_of(pal, row[column[i]]);
    }
    std::free(column);
    add_dirty(canvas, vis);
}

inline void plot(Canvas* canvas, int64_t x, int64_t y, uint32_t color, Rect& touched) {
    if (x < 0 || y < 0 || x >= canvas->width || y >= canvas->height) return;
    canvas->pixels[static_cast<size_t>(y) * canvas->width + x] = color;
    unite(touched, Rect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x) + 1,
                        static_cast<int32_t>(y) + 1});
}

}  // namespace

Canvas* canvas_create(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    Canvas* canvas = static_cast<Canvas*>(std::malloc(sizeof(Canvas)));
    if (!canvas) return nullptr;
    canvas->pixels = alloc_pixels(width, height);
    if (!canvas->pixels) {
        std::free(canvas);
        return nullptr;
    }
    canvas->width = width;
    canvas->height = height;
    canvas->pen = Point{0, 0};
    canvas->dirty = Rect{0, 0, 0, 0};
    return canvas;
}

void canvas_destroy(Canvas* canvas) {
    if (!canvas) return;
    std::free(canvas->pixels);
    std::free(canvas);
}

void canvas_resize(Canvas* canvas, int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // When the new words cannot be had, the canvas keeps its old size and pixels: a window drawn
    // at the old size loses nothing, where a half-made canvas would lose everything.
    uint32_t* pixels = alloc_pixels(width, height);
    if (!pixels) return;
    int32_t keep_w = std::min(width, canvas->width);
    int32_t keep_h = std::min(height, canvas->height);
    for (int32_t y = 0; y < keep_h; ++y)
        std::memcpy(pixels + static_cast<size_t>(y) * width,
                    canvas->pixels + static_cast<size_t>(y) * canvas->width, sizeof(uint32_t) * keep_w);
    std::free(canvas->pixels);
    canvas->pixels = pixels;
    canvas->width = width;
    canvas->height = height;
    canvas->dirty = Rect{0, 0, 0, 0};
    add_dirty(canvas, Rect{0, 0, width, height});
}

void canvas_fill_rect(Canvas* canvas, Rect rect, RgbValue color) {
    Rect r = clip_to_canvas(canvas, rect.left, rect.top, rect.right, rect.bottom);
    if (rect_empty(r)) return;
    uint32_t word = color & COLOR_BITS;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* row = canvas->pixels + static_cast<size_t>(y) * canvas->width;
        std::fill(row + r.left, row + r.right, word);
    }
    add_dirty(canvas, r);
}

void canvas_move_to(Canvas* canvas, int32_t x, int32_t y) { canvas->pen = Point{x, y}; }

void canvas_line_to(Canvas* canvas, int32_t x, int32_t y, RgbValue pen_color) {
    const int64_t x0 = canvas->pen.x;
    const int64_t y0 = canvas->pen.y;
    canvas->pen = Point{x, y};
    const uint32_t word = pen_color & COLOR_BITS;
    const int64_t dx = static_cast<int64_t>(x) - x0;
    const int64_t dy = static_cast<int64_t>(y) - y0;
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t ady = dy < 0 ? -dy : dy;
    const int64_t sx = dx < 0 ? -1 : 1;
    const int64_t sy = dy < 0 ? -1 : 1;
    if (adx == 0 && ady == 0) return;

    // Step i (0 <= i < steps) moves i pixels along the major axis; the minor axis follows by the
    // midpoint rule from the start point: it advances when the true line passes strictly beyond
    // the midpoint, so a tie stays on the start point's side. In closed form that is
    // floor((2 i minor + major - 1) / (2 major)), which lets the walk begin at the first step on
    // the canvas instead of at a start point far outside it. The end point is never drawn.
    // Coordinates span up to 2^32, so i * minor is split by major before it is doubled.
    const bool x_major = adx >= ady;
    const int64_t major = x_major ? adx : ady;
    const int64_t minor = x_major ? ady : adx;
    const int64_t m0 = x_major ? x0 : y0;
    const int64_t ms = x_major ? sx : sy;
    const int64_t limit = x_major ? canvas->width : canvas->height;
    // Steps whose major coordinate m0 + ms * i lies in [0, limit).
    int64_t i_lo = 0, i_hi = major;  // [i_lo, i_hi)
    if (ms > 0) {
        i_lo = std::max<int64_t>(i_lo, -m0);
        i_hi = std::min<int64_t>(i_hi, limit - m0);
    } else {
        i_lo = std::max<int64_t>(i_lo, m0 - (limit - 1));
        i_hi = std::min<int64_t>(i_hi, m0 + 1);
    }
    Rect touched{0, 0, 0, 0};
    for (int64_t i = i_lo; i < i_hi; ++i) {
        uint64_t p = static_cast<uint64_t>(i) * static_cast<uint64_t>(minor);
        uint64_t q = p / static_cast<uint64_t>(major);
        uint64_t r = p % static_cast<uint64_t>(major);
        int64_t k = static_cast<int64_t>(q + (2 * r + major - 1) / (2 * static_cast<uint64_t>(major)));
        if (x_major)
            plot(canvas, x0 + sx * i, y0 + sy * k, word, touched);
        else
            plot(canvas, x0 + sx * k, y0 + sy * i, word, touched);
    }
    add_dirty(canvas, touched);
}

namespace {

// The part of the picture at (x, y) that lies on the canvas and in part; empty when none.
Rect cells_on_canvas(const Canvas* canvas, int32_t x, int32_t y, const ImageInfo& info, Rect part) {
    return clip_to_canvas(canvas, std::max<int64_t>(x, part.left), std::max<int64_t>(y, part.top),
                          std::min<int64_t>(static_cast<int64_t>(x) + info.bi_width, part.right),
                          std::min<int64_t>(static_cast<int64_t>(y) + info.bi_height, part.bottom));
}

}  // namespace

void canvas_draw_cells_part(Canvas* canvas, int32_t x, int32_t y, const ImageInfo& info, const uint8_t* bits,
                            Rect part) {
    const int32_t w = info.bi_width;
    const int32_t h = info.bi_height;
    if (!bits || w <= 0 || h <= 0) return;
    Rect r = cells_on_canvas(canvas, x, y, info, part);
    if (rect_empty(r)) return;
    const int32_t stride = image_stride(w);
    const TwoColors pal = palette_of(info);
    const int32_t first_col = r.left - x;
    const int32_t count = r.right - r.left;
    for (int32_t cy = r.top; cy < r.bottom; ++cy) {
        // Canvas row y + h - 1 - r shows memory row r: the picture is stored bottom row first.
        int32_t mem_row = h - 1 - (cy - y);
        const uint8_t* src = bits + static_cast<size_t>(mem_row) * stride + first_col;
        uint32_t* out = canvas->pixels + static_cast<size_t>(cy) * canvas->width + r.left;
        for (int32_t i = 0; i < count; ++i) out[i] = color_of(pal, src[i]);
    }
}

void canvas_mark_dirty(Canvas* canvas, Rect rect) {
    add_dirty(canvas, clip_to_canvas(canvas, rect.left, rect.top, rect.right, rect.bottom));
}

void canvas_draw_cells(Canvas* canvas, int32_t x, int32_t y, const ImageInfo& info, const uint8_t* bits) {
    if (!bits || info.bi_width <= 0 || info.bi_height <= 0) return;
    const Rect whole = {0, 0, canvas->width, canvas->height};
    canvas_draw_cells_part(canvas, x, y, info, bits, whole);
    add_dirty(canvas, cells_on_canvas(canvas, x, y, info, whole));
}

void canvas_stretch_cells(Canvas* canvas, Rect dest, const ImageInfo& info, const uint8_t* bits,
                          bool smoothing) {
    if (!bits || info.bi_width <= 0 || info.bi_height <= 0 || rect_empty(dest)) return;
    Rect vis = clip_to_canvas(canvas, dest.left, dest.top, dest.right, dest.bottom);
    if (rect_empty(vis)) return;
    if (smoothing)
        stretch_smooth(canvas, dest, vis, info, bits);
    else
        stretch_nearest(canvas, dest, vis, info, bits);
}

void canvas_invert_rect(Canvas* canvas, Rect rect) {
    Rect r = clip_to_canvas(canvas, rect.left, rect.top, rect.right, rect.bottom);
    if (rect_empty(r)) return;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* row = canvas->pixels + static_cast<size_t>(y) * canvas->width;
        for (int32_t x = r.left; x < r.right; ++x) row[x] = (row[x] ^ COLOR_BITS) & COLOR_BITS;
    }
    add_dirty(canvas, r);
}

uint32_t canvas_get_pixel(const Canvas* canvas, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= canvas->width || y >= canvas->height) return CLR_INVALID;
    return swap_red_blue(canvas->pixels[static_cast<size_t>(y) * canvas->width + x]);
}

namespace {

// The block of a canvas <-> surface copy that lies inside both: offsets (i, j) with
// 0 <= i < w, 0 <= j < h, canvas (cx + i, cy + j) and surface (sx + i, sy + j) both inside.
struct CopyBlock {
    int64_t i0, i1, j0, j1;  // [i0, i1) x [j0, j1)
};

CopyBlock copy_block(int32_t canvas_w, int32_t canvas_h, int32_t cx, int32_t cy, int32_t w, int32_t h,
                     int32_t surface_w, int32_t surface_h, int32_t sx, int32_t sy) {
    CopyBlock b;
    b.i0 = std::max<int64_t>({0, -static_cast<int64_t>(cx), -static_cast<int64_t>(sx)});
    b.j0 = std::max<int64_t>({0, -static_cast<int64_t>(cy), -static_cast<int64_t>(sy)});
    b.i1 = std::min<int64_t>({w, static_cast<int64_t>(canvas_w) - cx, static_cast<int64_t>(surface_w) - sx});
    b.j1 = std::min<int64_t>({h, static_cast<int64_t>(canvas_h) - cy, static_cast<int64_t>(surface_h) - sy});
    return b;
}

}  // namespace

void canvas_copy_to_surface(const Canvas* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h,
                            uint32_t* surface, int32_t surface_width, int32_t surface_height, int32_t sx,
                            int32_t sy) {
    if (!surface) return;
    CopyBlock b =
        copy_block(canvas->width, canvas->height, cx, cy, w, h, surface_width, surface_height, sx, sy);
    if (b.i1 <= b.i0 || b.j1 <= b.j0) return;
    const size_t n = static_cast<size_t>(b.i1 - b.i0);
    for (int64_t j = b.j0; j < b.j1; ++j) {
        const uint32_t* from = canvas->pixels + static_cast<size_t>(cy + j) * canvas->width + (cx + b.i0);
        // Surface row sy + j from the top is memory row surface_height - 1 - (sy + j).
        uint32_t* to =
            surface + static_cast<size_t>(surface_height - 1 - (sy + j)) * surface_width + (sx + b.i0);
        std::memcpy(to, from, sizeof(uint32_t) * n);
    }
}

void canvas_copy_from_surface(Canvas* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h,
                              const uint32_t* surface, int32_t surface_width, int32_t surface_height,
                              int32_t sx, int32_t sy) {
    if (!surface) return;
    CopyBlock b =
        copy_block(canvas->width, canvas->height, cx, cy, w, h, surface_width, surface_height, sx, sy);
    if (b.i1 <= b.i0 || b.j1 <= b.j0) return;
    const size_t n = static_cast<size_t>(b.i1 - b.i0);
    for (int64_t j = b.j0; j < b.j1; ++j) {
        const uint32_t* from =
            surface + static_cast<size_t>(surface_height - 1 - (sy + j)) * surface_width + (sx + b.i0);
        uint32_t* to = canvas->pixels + static_cast<size_t>(cy + j) * canvas->width + (cx + b.i0);
        // A surface word's top byte is unspecified; the canvas holds colour bits only.
        for (size_t k = 0; k < n; ++k) to[k] = from[k] & COLOR_BITS;
    }
    add_dirty(canvas, Rect{static_cast<int32_t>(cx + b.i0), static_cast<int32_t>(cy + b.j0),
                           static_cast<int32_t>(cx + b.i1), static_cast<int32_t>(cy + b.j1)});
}

Rect canvas_take_dirty(Canvas* canvas) {
    Rect d = canvas->dirty;
    canvas->dirty = Rect{0, 0, 0, 0};
    return d;
}
