// Colour replace: the G/J key, plain and radial-gradient replacement, integer square root.
// SPDX-License-Identifier: MIT
#include "tools/color_replace.h"

#include <cstdlib>

#include "platform/platform.h"
#include "tools/screen_surface.h"

namespace {

constexpr RgbValue WHITE = 0xFFFFFF;
constexpr RgbValue BLACK = 0x000000;

void replace_plain(const ScreenSurface& surface, uint32_t target, RgbValue color) {
    size_t words = static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height);
    for (size_t i = 0; i < words; ++i) {
        if ((surface.pixels[i] & SURFACE_COLOR_BITS) == target) surface.pixels[i] = color;
    }
}

// The largest squared distance from (x, y) to a pixel of the target colour; 0 when there is none.
// Client sides stay below 32768 (message coordinates are 16-bit), so it fits in 31 bits.
int32_t farthest_d2(const ScreenSurface& surface, int32_t x, int32_t y, uint32_t target) {
    int32_t max_d2 = 0;
    for (int32_t py = 0; py < surface.height; ++py) {
        const uint32_t* row = surface.pixels + static_cast<size_t>(surface.height - 1 - py) * surface.width;
        int32_t dy2 = (py - y) * (py - y);
        for (int32_t px = 0; px < surface.width; ++px) {
            if ((row[px] & SURFACE_COLOR_BITS) != target) continue;
            int32_t d2 = dy2 + (px - x) * (px - x);
            if (d2 > max_d2) max_d2 = d2;
        }
    }
    return max_d2;
}

// The colours by whole-pixel distance s: the table, or blends taken as s changes when the table
// could not be had. Beyond R (only pixels of other colours lie there) the blend clamps to the far
// colour, the table's last entry.
struct RadiusColors {
    const RgbValue* table;
    int32_t r;
    RgbValue near_color, far_color;
};

inline RgbValue color_of(const RadiusColors& colors, int32_t s) {
    if (colors.table != nullptr) return colors.table[s < colors.r ? s : colors.r];
    return blend_color(colors.near_color, colors.far_color, s * 255 / colors.r);
}

// Recolours one half row, walking away from column x by step (+1 or -1) from column start. The
// whole-pixel distance s = integer_sqrt(d2) only grows along the walk, by at most one per pixel,
// so it is carried forward instead of taken afresh: s stays the largest value with s * s <= d2,
// which is exactly integer_sqrt's result.
void recolor_half_row(uint32_t* row, int32_t width, int32_t x, int32_t start, int32_t step, int32_t dy2,
                      uint32_t target, const RadiusColors& colors) {
    int64_t d = start - x;
    int64_t d2 = dy2 + d * d;
    int32_t s = integer_sqrt(static_cast<int32_t>(d2));
    int64_t next = static_cast<int64_t>(s + 1) * (s + 1);
    RgbValue color = color_of(colors, s);
    for (int32_t px = start; px >= 0 && px < width; px += step) {
        if (d2 >= next) {
            while (d2 >= next) {
                ++s;
                next = static_cast<int64_t>(s + 1) * (s + 1);
            }
            color = color_of(colors, s);
        }
        if ((row[px] & SURFACE_COLOR_BITS) == target) row[px] = color;
        // (d + step)^2 = d^2 + 2 d step + 1.
        d2 += 2 * d * step + 1;
        d += step;
    }
}

// Two passes: the farthest target pixel fixes R, then each target pixel gets the colour of its
// whole-pixel distance from the point. Every word is tested once, before it is rewritten, so a new
// colour equal to target is not replaced again.
void replace_gradient(const ScreenSurface& surface, int32_t x, int32_t y, uint32_t target,
                      RgbValue near_color, RgbValue far_color) {
    int32_t max_d2 = farthest_d2(surface, x, y, target);
    int32_t r = max_d2 == 0 ? 1 : integer_sqrt(max_d2);
    RgbValue* table = gradient_table(near_color, far_color, r);
    RadiusColors colors = {table, r, near_color, far_color};
    for (int32_t py = 0; py < surface.height; ++py) {
        uint32_t* row = surface.pixels + static_cast<size_t>(surface.height - 1 - py) * surface.width;
        int32_t dy2 = (py - y) * (py - y);
        recolor_half_row(row, surface.width, x, x, 1, dy2, target, colors);
        recolor_half_row(row, surface.width, x, x - 1, -1, dy2, target, colors);
    }
    std::free(table);
}

}  // namespace

int32_t floor_log2(uint32_t n) {
    if (n == 0) return -1;
    int32_t bit = 0;
    if (n >> 16) {
        n >>= 16;
        bit += 16;
    }
    if (n >> 8) {
        n >>= 8;
        bit += 8;
    }
    if (n >> 4) {
        n >>= 4;
        bit += 4;
    }
    if (n >> 2) {
        n >>= 2;
        bit += 2;
    }
    // n is 1, 2 or 3 here.
    return bit + static_cast<int32_t>(n >> 1);
}

int32_t integer_sqrt(int32_t n) {
    if (n <= 3) return n > 0 ? 1 : 0;
    // n >> (s / 2) is at least 2^(s - s / 2) >= sqrt(n): the iteration only descends.
    uint32_t un = static_cast<uint32_t>(n);
    uint32_t x = un >> (floor_log2(un) / 2);
    for (;;) {
        uint32_t y = (x + un / x) / 2;
        if (y >= x) return static_cast<int32_t>(x);
        x = y;
    }
}

void replace_color(PlatformWindow* window, int32_t x, int32_t y, int32_t target, RgbValue near_color,
                   RgbValue far_color) {
    Rect client = platform_client_rect(window);
    if (x < 0 || y < 0 || x >= client.right || y >= client.bottom) return;
    ScreenSurface surface = capture_client(window, false);
    if (surface.pixels == nullptr) return;
    uint32_t wanted =
        target == -1 ? surface.pixels[surface_index(surface, x, y)] : static_cast<uint32_t>(target);
    wanted &= SURFACE_COLOR_BITS;
    if (near_color == far_color)
        replace_plain(surface, wanted, near_color);
    else
        replace_gradient(surface, x, y, wanted, near_color, far_color);
    write_back_surface(surface, true);
    release_surface(&surface);
}

void color_replace_key(PlatformWindow* window, uint32_t key) {
    if (app.tool_busy) return;
    Point p = platform_screen_to_client(window, platform_message_pos());
    // Set before the point is judged: a press outside the client area also counts as the one
    // press the run loop lets through.
    app.tool_busy = true;
    bool ctrl = platform_key_held(VK_CONTROL);
    int32_t target = -1;
    RgbValue near_color, far_color;
    if (key == 'J') {
        near_color = far_color = ctrl ? BLACK : WHITE;
    } else {
        if (platform_key_held(VK_SHIFT))
            target = static_cast<int32_t>(WHITE);
        else if (ctrl)
            target = static_cast<int32_t>(BLACK);
        near_color = app.fill_color;
        far_color = app.fill_color2;
    }
    replace_color(window, p.x, p.y, target, near_color, far_color);
}
