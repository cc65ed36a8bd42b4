// Headless window: class, placement, show states and the WM_SIZE they deliver, as Win32 does.
// SPDX-License-Identifier: MIT
#include <algorithm>

#include "platform/headless/headless_state.h"

namespace {

// Where Win32 parks a minimized top-level window, and the size of its iconic form.
constexpr int32_t MINIMIZED_POS = -32000;
constexpr int32_t MINIMIZED_WIDTH = 160;
constexpr int32_t MINIMIZED_HEIGHT = 28;

bool alive(const PlatformWindow* window) {
    return window != nullptr && !window->destroyed && window == headless.window;
}

// Client size from the outer rectangle and the frame; 0 x 0 while minimized, as GetClientRect.
// Not clamped at 0: a window made smaller than its frame reports an empty (negative) extent, so
// the create-then-correct arithmetic (outer 2N - cw) gives an N x N client for every N, where
// clamping would leave grids below the frame size with no client at all. The canvas is never
// smaller than 0 x 0.
Point client_size(const PlatformWindow* window) {
    if (window->state == HEADLESS_MINIMIZED) return {0, 0};
    int32_t w = window->rect.right - window->rect.left;
    int32_t h = window->rect.bottom - window->rect.top;
    if (window->framed) {
        w -= HEADLESS_FRAME_WIDTH;
        h -= HEADLESS_FRAME_HEIGHT;
    }
    return {w, h};
}

Point canvas_size(Point client) { return {std::max(client.x, 0), std::max(client.y, 0)}; }

Point client_origin(const PlatformWindow* window) {
    if (window->framed)
        return {window->rect.left + HEADLESS_FRAME_LEFT, window->rect.top + HEADLESS_FRAME_TOP};
    return {window->rect.left, window->rect.top};
}

uint32_t size_kind(HeadlessShowState state) {
    if (state == HEADLESS_MINIMIZED) return SIZE_MINIMIZED;
    if (state == HEADLESS_MAXIMIZED) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

// Resizes the canvas to the client size; area the resize adds gets the class background.
void fit_canvas(PlatformWindow* window, Point client) {
    Point size = canvas_size(client);
    Canvas* canvas = window->canvas;
    if (canvas == nullptr || (canvas->width == size.x && canvas->height == size.y)) return;
    int32_t old_w = canvas->width;
    int32_t old_h = canvas->height;
    canvas_resize(canvas, size.x, size.y);
    if (headless.background != 0) {
        canvas_fill_rect(canvas, {old_w, 0, size.x, size.y}, headless.background);
        canvas_fill_rect(canvas, {0, old_h, std::min(old_w, size.x), size.y}, headless.background);
    }
}

enum SizeDelivery { SEND_SIZE, QUEUE_SIZE };

// Puts the window at outer and into state, lays out the frame from the current style and, when
// the client size or the show state changed (or always, for a first show), sends or queues the
// WM_SIZE Win32 would. All state is settled before the procedure runs, since its handling may
// place the window again.
void place(PlatformWindow* window, Rect outer, HeadlessShowState state, SizeDelivery delivery,
           bool first_show) {
    Point before = client_size(window);
    HeadlessShowState before_state = window->state;
    window->rect = outer;
    window->state = state;
    window->framed = (window->style & WS_CAPTION) != 0;
    Point after = client_size(window);
    bool changed = after.x != before.x || after.y != before.y || state != before_state || first_show;
    if (!changed) return;
    if (state != HEADLESS_MINIMIZED) {
        fit_canvas(window, after);
        if (window->visible) window->paint_pending = true;  // CS_HREDRAW | CS_VREDRAW: the whole client
    }
    uint32_t kind = size_kind(state);
    headless_note("size:" + std::to_string(kind) + "," + std::to_string(after.x) + "," +
                  std::to_string(after.y));
    if (delivery == SEND_SIZE) {
        headless_send(window, WM_SIZE, kind, after.x, after.y);
    } else {
        Message message = {WM_SIZE, kind, after.x, after.y, headless.live_cursor, headless.live_modifiers};
        headless.queue.push_back(message);
    }
}

Rect maximized_rect() { return {0, 0, headless.screen.x, headless.screen.y}; }

Rect minimized_rect() {
    return {MINIMIZED_POS, MINIMIZED_POS, MINIMIZED_POS + MINIMIZED_WIDTH, MINIMIZED_POS + MINIMIZED_HEIGHT};
}

// Leaves the normal state: the rectangle to come back to is the current one.
void remember_restore_rect(PlatformWindow* window) {
    if (window->state == HEADLESS_NORMAL) window->restore_rect = window->rect;
}

void maximize(PlatformWindow* window, SizeDelivery delivery, bool first_show) {
    remember_restore_rect(window);
    window->restore_maximized = false;
    place(window, maximized_rect(), HEADLESS_MAXIMIZED, delivery, first_show);
}

void restore(PlatformWindow* window, SizeDelivery delivery, bool first_show, bool allow_maximized) {
    if (window->state == HEADLESS_MINIMIZED && window->restore_maximized && allow_maximized) {
        window->restore_maximized = false;
        place(window, maximized_rect(), HEADLESS_MAXIMIZED, delivery, first_show);
        return;
    }
    Rect outer = window->state == HEADLESS_NORMAL ? window->rect : window->restore_rect;
    window->restore_maximized = false;
    place(window, outer, HEADLESS_NORMAL, delivery, first_show);
}

void destroy(PlatformWindow* window) {
    headless_send(window, WM_DESTROY, 0, 0, 0);
    if (window->destroyed) return;  // the handling destroyed it already
    window->destroyed = true;
    window->visible = false;
    window->paint_pending = false;
    if (headless.window == window) headless.window = nullptr;
    headless.dead_windows.push_back(window);
}

}  // namespace

void platform_register_class(const WindowClass& window_class) {
    headless.class_registered = true;
    headless.class_name = window_class.name != nullptr ? window_class.name : "";
    headless.proc = window_class.proc;
    headless.background = window_class.background & 0xFFFFFF;
}

PlatformWindow* platform_create_window(const char* title, uint32_t style, int32_t x, int32_t y, int32_t width,
                                       int32_t height) {
    // One top-level window at a time, and only of a registered class.
    if (!headless.class_registered || headless.window != nullptr) return nullptr;
    PlatformWindow* window = new PlatformWindow;
    window->title = title != nullptr ? title : "";
    window->style = style;
    window->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    window->framed = (style & WS_CAPTION) != 0;
    window->restore_rect = window->rect;
    Point size = canvas_size(client_size(window));
    window->canvas = canvas_create(size.x, size.y);
    if (window->canvas == nullptr) {
        delete window;
        return nullptr;
    }
    if (headless.background != 0)
        canvas_fill_rect(window->canvas, {0, 0, size.x, size.y}, headless.background);
    headless.window = window;
    return window;
}

Canvas* platform_window_canvas(PlatformWindow* window) { return alive(window) ? window->canvas : nullptr; }

Rect platform_client_rect(PlatformWindow* window) {
    if (!alive(window)) return {0, 0, 0, 0};
    Point size = client_size(window);
    return {0, 0, size.x, size.y};
}

Rect platform_window_rect(PlatformWindow* window) {
    if (!alive(window)) return {0, 0, 0, 0};
    return window->state == HEADLESS_MINIMIZED ? minimized_rect() : window->rect;
}

void platform_move_window(PlatformWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) {
    headless_note("move:" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
                  std::to_string(height));
    // A minimized window keeps its iconic place; the restore handling sizes it afresh.
    if (!alive(window) || window->state == HEADLESS_MINIMIZED) return;
    Rect outer = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    place(window, outer, window->state, SEND_SIZE, false);
}

void platform_resize_window(PlatformWindow* window, int32_t width, int32_t height) {
    if (!alive(window)) {
        headless_note("move:0,0," + std::to_string(width) + "," + std::to_string(height));
        return;
    }
    platform_move_window(window, window->rect.left, window->rect.top, width, height);
}

uint32_t platform_window_style(PlatformWindow* window) { return alive(window) ? window->style : 0; }

// Like SetWindowLong: the frame is laid out anew only at the next placement.
void platform_set_window_style(PlatformWindow* window, uint32_t style) {
    if (alive(window)) window->style = style;
}

void platform_show_window(PlatformWindow* window, int show_command) {
    headless_note("show:" + std::to_string(show_command));
    if (!alive(window)) return;
    bool first_show = !window->shown_before;
    if (show_command == SW_SHOWNORMAL || show_command == SW_SHOWMAXIMIZED || show_command == SW_RESTORE) {
        window->shown_before = true;
        window->visible = true;
    }
    if (show_command == SW_SHOWMAXIMIZED) {
        // Maximizing a maximized window lays it out again: the style may have lost its caption.
        maximize(window, SEND_SIZE, first_show);
    } else if (show_command == SW_SHOWNORMAL) {
        restore(window, SEND_SIZE, first_show, false);
    } else if (show_command == SW_RESTORE) {
        restore(window, SEND_SIZE, first_show, true);
    }
}

void platform_update_window(PlatformWindow* window) {
    if (alive(window)) headless_deliver_pending_paint();
}

bool platform_window_minimized(PlatformWindow* window) {
    return alive(window) && window->state == HEADLESS_MINIMIZED;
}

void platform_set_title(PlatformWindow* window, const char* title) {
    std::string text = title != nullptr ? title : "";
    headless_note("title:" + text);
    if (alive(window)) window->title = text;
}

int32_t platform_default_handling(PlatformWindow* window, const Message& message) {
    bool closes =
        message.message == WM_CLOSE || (message.message == WM_SYSKEYDOWN && message.wparam == VK_F4);
    if (closes && alive(window)) destroy(window);
    return 0;
}

Point platform_screen_size() { return headless.screen; }

Point platform_screen_to_client(PlatformWindow* window, Point screen) {
    if (!alive(window)) return screen;
    Point origin = client_origin(window);
    return {screen.x - origin.x, screen.y - origin.y};
}

Rect platform_visible_client_rect(PlatformWindow* window) {
    if (!alive(window) || window->state == HEADLESS_MINIMIZED) return {0, 0, 0, 0};
    const Point origin = client_origin(window);
    const Rect client = platform_client_rect(window);
    Rect visible = {std::max(0, -origin.x), std::max(0, -origin.y),
                    std::min(client.right, headless.screen.x - origin.x),
                    std::min(client.bottom, headless.screen.y - origin.y)};
    if (visible.right <= visible.left || visible.bottom <= visible.top) return {0, 0, 0, 0};
    return visible;
}

// ---- Test controls ----

void headless_set_screen_size(int32_t width, int32_t height) { headless.screen = {width, height}; }

void headless_post_click(bool left_button, int32_t x, int32_t y, uint32_t modifiers) {
    Point cursor = {x, y};
    if (alive(headless.window)) {
        Point origin = client_origin(headless.window);
        cursor = {origin.x + x, origin.y + y};
    }
    Message message = {left_button ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, 0, x, y, cursor, modifiers};
    headless.queue.push_back(message);
}

// The caption buttons act at once on the window; the WM_SIZE they cause waits in the queue.
void headless_user_minimize() {
    PlatformWindow* window = headless.window;
    if (!alive(window) || !window->visible || window->state == HEADLESS_MINIMIZED) return;
    remember_restore_rect(window);
    window->restore_maximized = window->state == HEADLESS_MAXIMIZED;
    place(window, window->rect, HEADLESS_MINIMIZED, QUEUE_SIZE, false);
}

void headless_user_restore() {
    PlatformWindow* window = headless.window;
    if (!alive(window) || !window->visible || window->state == HEADLESS_NORMAL) return;
    restore(window, QUEUE_SIZE, false, true);
}

void headless_user_maximize() {
    PlatformWindow* window = headless.window;
    if (!alive(window) || !window->visible || window->state == HEADLESS_MAXIMIZED) return;
    maximize(window, QUEUE_SIZE, false);
}

bool headless_window_exists() { return alive(headless.window); }

PlatformWindow* headless_window() { return headless.window; }

std::string headless_title() { return alive(headless.window) ? headless.window->title : std::string(); }

Rect headless_window_rect() { return platform_window_rect(headless.window); }

Rect headless_client_rect() { return platform_client_rect(headless.window); }

uint32_t headless_window_style() { return platform_window_style(headless.window); }

bool headless_window_visible() { return alive(headless.window) && headless.window->visible; }

bool headless_window_maximized() {
    return alive(headless.window) && headless.window->state == HEADLESS_MAXIMIZED;
}

bool headless_window_minimized() { return platform_window_minimized(headless.window); }

Canvas* headless_canvas() { return platform_window_canvas(headless.window); }

void headless_free_windows() {
    if (headless.window != nullptr) headless.dead_windows.push_back(headless.window);
    for (PlatformWindow* window : headless.dead_windows) {
        canvas_destroy(window->canvas);
        delete window;
    }
    headless.dead_windows.clear();
    headless.window = nullptr;
}
