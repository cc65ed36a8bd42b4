// Cursor walk along a row or column to the next white or black pixel, and screen inversion.
// SPDX-License-Identifier: MIT
#include "tools/cursor_walk.h"

#include "platform/platform.h"

namespace {

// Colours as a pixel read reports them (COLORREF); white and black read the same either way.
constexpr uint32_t WHITE = 0x00FFFFFF;
constexpr uint32_t BLACK = 0x00000000;
constexpr uint32_t COLOR_BITS = 0x00FFFFFF;

// How far the walk goes from q along (dx, dy) before it stops; 0 when it reaches the client
// edge without stopping (the pointer then stays).
int32_t walk_length(Point q, int32_t dx, int32_t dy, int32_t width, int32_t height, bool to_white,
                    bool to_black) {
    uint32_t start = canvas_get_pixel(app.window_dc, q.x, q.y) & COLOR_BITS;
    bool in_run = (to_white && start == WHITE) || (to_black && start == BLACK);
    for (int32_t n = 1;; ++n) {
        q.x += dx;
        q.y += dy;
        if (q.x < 0 || q.y < 0 || q.x >= width || q.y >= height) return 0;
        uint32_t c = canvas_get_pixel(app.window_dc, q.x, q.y);
        // Once left, the run of the start colour is never re-entered.
        if (in_run && c != start) in_run = false;
        if (c == CLR_INVALID) return n;
        if (in_run) continue;
        if ((to_white && c == WHITE) || (to_black && c == BLACK)) return n;
    }
}

struct Direction {
    uint32_t key;
    int32_t dx;
    int32_t dy;
};

constexpr Direction DIRECTIONS[] = {
    {VK_LEFT, -1, 0},
    {VK_UP, 0, -1},
    {VK_RIGHT, 1, 0},
    {VK_DOWN, 0, 1},
};

}  // namespace

void walk_cursor(int32_t dx, int32_t dy, int32_t step, bool to_white, bool to_black) {
    Point p = platform_cursor_pos();
    // A pointer the platform cannot move (some Wayland sessions) makes platform_set_cursor_pos
    // fail; the key then does nothing, which is all that is left to do.
    if (!to_white && !to_black) {
        // No bounds here: the system keeps the pointer on the screen.
        platform_set_cursor_pos(p.x + dx * step, p.y + dy * step);
        return;
    }
    if (app.window_dc == nullptr || app.main_window == nullptr) return;
    Point q = platform_screen_to_client(app.main_window, p);
    Rect client = platform_client_rect(app.main_window);
    int32_t n = walk_length(q, dx, dy, client.right, client.bottom, to_white, to_black);
    if (n > 0) platform_set_cursor_pos(p.x + dx * n, p.y + dy * n);
}

void walk_cursor_key(PlatformWindow*, uint32_t key) {
    for (const Direction& d : DIRECTIONS) {
        if (d.key != key) continue;
        int32_t step = platform_key_held(VK_SHIFT) ? 10 : 1;
        walk_cursor(d.dx, d.dy, step, platform_key_held(VK_CONTROL), platform_key_held(VK_MENU));
        return;
    }
}

void invert_screen() {
    if (app.window_dc == nullptr) return;
    // The screen's size from the client origin: the canvas clips it to the client area, so every
    // visible client pixel is inverted, picture, rule bar and margins alike.
    Point screen = platform_screen_size();
    canvas_invert_rect(app.window_dc, Rect{0, 0, screen.x, screen.y});
}

void invert_screen_key(PlatformWindow*, uint32_t) { invert_screen(); }
