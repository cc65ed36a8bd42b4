// The screen surface: capture of the client area, copy back by display mode, release, colour blend.
// SPDX-License-Identifier: MIT
#include "tools/screen_surface.h"

#include <cstdlib>

#include "platform/platform.h"

ScreenSurface capture_client(PlatformWindow* window, bool framed) {
    ScreenSurface surface = {window, nullptr, 0, 0, framed};
    Rect client = platform_client_rect(window);
    surface.width = client.right;
    surface.height = client.bottom;
    if (app.window_dc == nullptr || surface.width <= 0 || surface.height <= 0) return surface;

    size_t words = static_cast<size_t>(surface_stride(surface)) * static_cast<size_t>(surface_rows(surface));
    // Zeroed, so that words the canvas cannot supply (a canvas smaller than the client
    // rectangle) read as black instead of as leftovers.
    surface.pixels = static_cast<uint32_t*>(std::calloc(words, sizeof(uint32_t)));
    if (surface.pixels == nullptr) return surface;
    int32_t at = framed ? 1 : 0;
    canvas_copy_to_surface(app.window_dc, 0, 0, surface.width, surface.height, surface.pixels,
                           surface_stride(surface), surface_rows(surface), at, at);
    return surface;
}

bool tiles_shown(PlatformWindow* window) {
    if (app.display_mode != DISPLAY_TILED || app.grid_size <= 0) return false;
    Rect screen = platform_window_rect(window);
    if (screen.right <= 0 || screen.bottom <= 0) return false;
    int64_t across = screen.right / app.grid_size;
    int64_t down = screen.bottom / app.grid_size;
    return across * down >= 2;
}

void write_back_surface(const ScreenSurface& surface, bool whole_client) {
    if (surface.pixels == nullptr || app.window_dc == nullptr) return;
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (app.display_mode == DISPLAY_WINDOW) {
        // The client area is grid_size wide; the square is the picture and leaves the rule bar
        // below it alone.
        w = surface.width;
        h = whole_client ? surface.height : surface.width;
    } else if (tiles_shown(surface.window)) {
        x = app.origin_x;
        y = app.origin_y;
        w = app.tiles_across * app.grid_size;
        h = app.tiles_down * app.grid_size;
    } else {
        // Stretched fullscreen, or tiled fullscreen that fell back to the stretched square: the
        // tile fields are stale then, the square's are current.
        x = app.origin_x;
        y = app.origin_y;
        w = app.tile_extent;
        h = app.tile_extent;
    }
    int32_t at = surface.framed ? 1 : 0;
    canvas_copy_from_surface(app.window_dc, x, y, w, h, surface.pixels, surface_stride(surface),
                             surface_rows(surface), x + at, y + at);
}

void release_surface(ScreenSurface* surface) {
    std::free(surface->pixels);
    surface->pixels = nullptr;
    surface->width = 0;
    surface->height = 0;
}

RgbValue blend_color(RgbValue from, RgbValue to, int32_t t) {
    if (t < 0) t = 0;
    if (t > 255) t = 255;
    uint32_t keep = static_cast<uint32_t>(255 - t);
    uint32_t take = static_cast<uint32_t>(t);
    RgbValue result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t a = (from >> shift) & 0xFF;
        uint32_t b = (to >> shift) & 0xFF;
        result |= ((a * keep + b * take) / 255) << shift;
    }
    return result;
}

RgbValue* gradient_table(RgbValue from, RgbValue to, int32_t steps) {
    size_t entries = static_cast<size_t>(steps) + 1;
    RgbValue* table = static_cast<RgbValue*>(std::malloc(entries * sizeof(RgbValue)));
    if (table == nullptr) return nullptr;
    for (size_t j = 0; j < entries; ++j)
        table[j] = blend_color(from, to, static_cast<int32_t>(static_cast<int64_t>(j) * 255 / steps));
    return table;
}
