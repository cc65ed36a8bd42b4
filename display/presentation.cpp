// Painting the cell picture on the main window in window mode, tiled and stretched fullscreen.
// SPDX-License-Identifier: MIT
#include "display/presentation.h"

#include <algorithm>

#include "core/app_state.h"
#include "display/rule_bar_draw.h"
#include "engine/cell_picture.h"
#include "engine/worker_pool.h"
#include "platform/platform.h"
#include "raster/tile_layout.h"

namespace {

constexpr RgbValue BLACK = 0x000000;

// Fewest pixels a band of a threaded painting gets.
constexpr int64_t PAINT_MIN_BAND_PIXELS = 65536;

struct PaintJob {
    Canvas* canvas;
    const ImageInfo* info;
    const uint8_t* bits;
    Rect part;
};

void paint_band(void* context, int32_t band, int32_t band_count, int32_t) {
    const PaintJob& job = *static_cast<const PaintJob*>(context);
    const int32_t rows = job.part.bottom - job.part.top;
    Rect rows_of_band = job.part;
    rows_of_band.top = job.part.top + band_start(rows, band, band_count);
    rows_of_band.bottom = job.part.top + band_start(rows, band + 1, band_count);
    canvas_draw_cells_part(job.canvas, 0, 0, *job.info, job.bits, rows_of_band);
}

// The picture at (0, 0), inside part only, in bands of rows on the worker pool when it is large.
void draw_cells_at_origin(Rect part) {
    Canvas* canvas = app.window_dc;
    part.left = std::max(part.left, 0);
    part.top = std::max(part.top, 0);
    part.right = std::min({part.right, canvas->width, app.grid_size});
    part.bottom = std::min({part.bottom, canvas->height, app.grid_size});
    if (part.right <= part.left || part.bottom <= part.top) return;
    const int64_t pixels = static_cast<int64_t>(part.right - part.left) * (part.bottom - part.top);
    const int32_t bands =
        bands_worth(viewer_workers(), pixels, PAINT_MIN_BAND_PIXELS, part.bottom - part.top);
    PaintJob job = {canvas, app.image_info, app.image_bits, part};
    run_bands(viewer_workers(), bands, paint_band, &job);
    canvas_mark_dirty(canvas, part);
}

// One tile per drawn generation, numbered in reading order from origin_x, origin_y.
// Returns whether the rule bar has to be drawn again: tile 0 lies under it.
bool paint_tile(const TileLayout& layout) {
    app.tiles_across = layout.across;
    app.tiles_down = layout.down;
    app.tile_count = layout.across * layout.down;
    if (app.tile_index >= app.tile_count) app.tile_index = 0;
    app.origin_x = layout.origin_x;
    app.origin_y = layout.origin_y;
    int32_t x, y;
    tile_position(layout, app.tile_index, &x, &y);
    canvas_draw_cells(app.window_dc, x, y, *app.image_info, app.image_bits);
    app.tile_extent = layout.extent;
    return app.rulebar_visible && app.tile_index == 0;
}

// The largest centred square; the tile fields keep what the last tiled layout left.
void paint_stretched(int32_t width, int32_t height) {
    int32_t side, left, top;
    if (width > height) {
        side = height;
        left = (width - height) / 2;
        top = 0;
    } else {
        side = width;
        left = 0;
        top = (height - width) / 2;
    }
    Rect dest = {left, top, left + side, top + side};
    canvas_stretch_cells(app.window_dc, dest, *app.image_info, app.image_bits, true);
    app.origin_x = left;
    app.origin_y = top;
    app.tile_extent = side;
}

}  // namespace

void paint_cells(PlatformWindow* window, bool clear_first) {
    if (app.window_dc == nullptr || app.image_info == nullptr || app.image_bits == nullptr) return;
    int32_t n = app.grid_size;

    if (app.display_mode == DISPLAY_WINDOW) {
        draw_cells_at_origin({0, 0, app.window_dc->width, app.window_dc->height});
        if (clear_first) draw_rule_bar();
        return;
    }

    // The frameless maximized window starts at the screen origin, where it is its own client area.
    Rect screen = platform_window_rect(window);
    int32_t width = screen.right;
    int32_t height = screen.bottom;
    // A minimized window's rectangle lies off the screen at negative coordinates: no screen to
    // lay out, and a layout from it would leave a nonsense tile_count behind.
    if (width <= 0 || height <= 0) return;
    if (clear_first) canvas_fill_rect(app.window_dc, {0, 0, width, height}, BLACK);

    bool bar_again = false;
    const TileLayout layout = tile_layout(width, height, n);
    // Fewer than two tiles would make a sheet of one: the square shows the picture larger.
    if (app.display_mode == DISPLAY_TILED && layout.across * layout.down >= 2)
        bar_again = paint_tile(layout);
    else
        paint_stretched(width, height);

    if (clear_first || bar_again) draw_rule_bar();
}

void paint_cells_part(Rect part) {
    if (app.window_dc == nullptr || app.image_info == nullptr || app.image_bits == nullptr) return;
    if (app.display_mode == DISPLAY_WINDOW) draw_cells_at_origin(part);
}
