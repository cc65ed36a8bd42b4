// Test fixture of the screen tools: a headless main window with its canvas as app.window_dc,
// pixel art to draw on it, and key messages taken from the queue as the dispatch would.
// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "platform/headless/headless.h"
#include "tools/screen_surface.h"

namespace tool_test {

constexpr RgbValue WHITE = 0xFFFFFF;
constexpr RgbValue BLACK = 0x000000;

constexpr uint32_t CAPTIONED = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

inline int32_t quiet_proc(PlatformWindow*, const Message&) { return 0; }

// Takes what showing the window left queued (sizes, the first paint), so the next message taken
// is the test's own.
inline void drain_queue() {
    Message message;
    while (platform_peek_message(&message)) {
    }
}

// A shown, captioned window whose client area is width x height, in window mode with grid_size n.
inline void open_window(int32_t width, int32_t height, int32_t n) {
    headless_reset();
    reset_app_state();
    platform_register_class({"Vexilant", quiet_proc, nullptr, 0, 0x000000});
    PlatformWindow* window = platform_create_window("Vexilant", CAPTIONED, 100, 50, 200, 200);
    platform_move_window(window, 100, 50, width + HEADLESS_FRAME_WIDTH, height + HEADLESS_FRAME_HEIGHT);
    platform_show_window(window, SW_SHOWNORMAL);
    app.main_window = window;
    app.window_dc = platform_window_canvas(window);
    app.grid_size = n;
    app.display_mode = DISPLAY_WINDOW;
    drain_queue();
}

// The window maximized without a frame over a screen of width x height, in the given mode.
inline void open_fullscreen(int32_t width, int32_t height, int32_t n, DisplayMode mode) {
    headless_reset();
    reset_app_state();
    headless_set_screen_size(width, height);
    platform_register_class({"Vexilant", quiet_proc, nullptr, 0, 0x000000});
    PlatformWindow* window = platform_create_window("Vexilant", CAPTIONED, 0, 0, 200, 200);
    platform_set_window_style(window, 0);
    platform_show_window(window, SW_SHOWMAXIMIZED);
    app.main_window = window;
    app.window_dc = platform_window_canvas(window);
    app.grid_size = n;
    app.display_mode = mode;
    drain_queue();
}

inline void close_window() {
    app.main_window = nullptr;
    app.window_dc = nullptr;
    headless_reset();
    reset_app_state();
}

inline Canvas* canvas() { return app.window_dc; }

inline uint32_t pixel(int32_t x, int32_t y) {
    return canvas()->pixels[static_cast<size_t>(y) * canvas()->width + x];
}

inline void set_pixel(int32_t x, int32_t y, RgbValue color) {
    canvas()->pixels[static_cast<size_t>(y) * canvas()->width + x] = color;
}

inline void fill(RgbValue color) {
    canvas_fill_rect(canvas(), {0, 0, canvas()->width, canvas()->height}, color);
}

// Pixel art with its top-left corner at (left, top): 'W' white, 'B' black, 'R' red, 'g' a grey,
// 'n' a near-black (0x000001); any other character leaves the pixel as it is.
inline void draw(int32_t left, int32_t top, const std::vector<std::string>& rows) {
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < rows[y].size(); ++x) {
            RgbValue color;
            switch (rows[y][x]) {
                case 'W':
                    color = WHITE;
                    break;
                case 'B':
                    color = BLACK;
                    break;
                case 'R':
                    color = 0xFF0000;
                    break;
                case 'g':
                    color = 0x808080;
                    break;
                case 'n':
                    color = 0x000001;
                    break;
                default:
                    continue;
            }
            set_pixel(left + static_cast<int32_t>(x), top + static_cast<int32_t>(y), color);
        }
    }
}

// The canvas's pixels in the same notation; '?' for any colour without a letter.
inline std::vector<std::string> art(int32_t left, int32_t top, int32_t width, int32_t height) {
    std::vector<std::string> rows;
    for (int32_t y = top; y < top + height; ++y) {
        std::string row;
        for (int32_t x = left; x < left + width; ++x) {
            uint32_t c = pixel(x, y);
            row += c == WHITE      ? 'W'
                   : c == BLACK    ? 'B'
                   : c == 0xFF0000 ? 'R'
                   : c == 0x808080 ? 'g'
                   : c == 0x000001 ? 'n'
                                   : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

inline std::vector<uint32_t> snapshot() {
    return std::vector<uint32_t>(canvas()->pixels, canvas()->pixels + canvas()->width * canvas()->height);
}

inline Point client_to_screen(Point client) {
    Point origin = platform_screen_to_client(app.main_window, {0, 0});
    return {client.x - origin.x, client.y - origin.y};
}

// Posts a key-down with the modifiers and the cursor at a client point, and takes it from the
// queue, so the input state is the message's; returns its virtual key for the handler.
inline uint32_t take_key(uint32_t key, uint32_t modifiers, Point client_point, bool system_key = false) {
    Message message = {system_key ? WM_SYSKEYDOWN : WM_KEYDOWN, key,      0, 0,
                       client_to_screen(client_point),          modifiers};
    headless_post(message);
    Message taken;
    EXPECT_TRUE(platform_peek_message(&taken));
    return taken.wparam;
}

}  // namespace tool_test
