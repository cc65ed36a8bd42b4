// Painting the cell picture on the main window in window mode, tiled and stretched fullscreen.
#include "display/presentation.h"

#include "core/app_state.h"
#include "display/cell_image.h"
#include "display/rule_bar_draw.h"
#include "display/tile_layout.h"
#include "platform/platform.h"

namespace {

constexpr RgbValue BLACK = 0x000000;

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
        canvas_draw_cells(app.window_dc, 0, 0, *app.image_info, app.image_bits);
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
