// Gradient flood fill: the F/L key, the seeds, the breadth-first layer marks and their colouring.
// SPDX-License-Identifier: MIT
#include "tools/flood_fill.h"

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "tools/screen_surface.h"

namespace {

constexpr RgbValue WHITE = 0xFFFFFF;
constexpr RgbValue BLACK = 0x000000;

// First size of the queue; it grows from here only for wave fronts wider than this.
constexpr size_t QUEUE_START_ENTRIES = 16384;
// A pixel appends at most its 8 neighbours.
constexpr size_t QUEUE_ROOM_PER_PIXEL = 8;

// FIFO of surface indices: entries [head, count) wait to be taken. Taken entries are dropped by
// moving the waiting ones to the front, or the array doubles; either way the order is kept, so the
// layers are those of a plain breadth-first walk.
struct IndexQueue {
    uint32_t* entries;
    size_t capacity;
    size_t head;
    size_t count;
};

// Makes room for QUEUE_ROOM_PER_PIXEL more entries; false when memory is short. Compacting only
// once half the array has been taken keeps the moves amortised to O(1) per entry.
bool queue_make_room(IndexQueue* queue) {
    if (queue->capacity - queue->count >= QUEUE_ROOM_PER_PIXEL) return true;
    if (queue->head >= queue->capacity / 2) {
        size_t waiting = queue->count - queue->head;
        std::memmove(queue->entries, queue->entries + queue->head, waiting * sizeof(uint32_t));
        queue->count = waiting;
        queue->head = 0;
        return true;
    }
    size_t capacity = queue->capacity * 2;
    void* grown = std::realloc(queue->entries, capacity * sizeof(uint32_t));
    if (grown == nullptr) return false;
    queue->entries = static_cast<uint32_t*>(grown);
    queue->capacity = capacity;
    return true;
}

// The neighbour gets the mark and joins the queue when it still shows the colour spread through.
inline void reach(int32_t* word, uint32_t neighbour, int32_t target, int32_t mark, IndexQueue* queue) {
    if (word[neighbour] == target) {
        word[neighbour] = mark;
        queue->entries[queue->count++] = neighbour;
    }
}

// Masks every word to its colour and puts FRAME_MARKER on the ring: the first and the last row
// in memory and the outer columns of the rows between.
void prepare_framed(uint32_t* pixels, int32_t width, int32_t height) {
    size_t stride = static_cast<size_t>(width) + 2;
    size_t rows = static_cast<size_t>(height) + 2;
    size_t words = stride * rows;
    for (size_t i = 0; i < words; ++i) pixels[i] &= SURFACE_COLOR_BITS;
    uint32_t marker = static_cast<uint32_t>(FRAME_MARKER);
    for (size_t i = 0; i < stride; ++i) {
        pixels[i] = marker;
        pixels[(rows - 1) * stride + i] = marker;
    }
    for (size_t row = 1; row + 1 < rows; ++row) {
        pixels[row * stride] = marker;
        pixels[row * stride + stride - 1] = marker;
    }
}

// Every marked client pixel of layer k gets blend(near, far, 255 * (k + 1) / R); the rest keep
// their masked colour. A complete walk marks layers 0 .. R - 1 only, so -v runs from 1 to R and
// indexes the gradient's table; without a table the blend is taken per pixel, the product in 64
// bits, since a winding region can have more layers than 255 times them fits in 32.
void color_layers(uint32_t* pixels, int32_t width, int32_t height, int32_t layers, RgbValue near_color,
                  RgbValue far_color) {
    RgbValue* table = gradient_table(near_color, far_color, layers);
    size_t stride = static_cast<size_t>(width) + 2;
    for (size_t row = 1; row <= static_cast<size_t>(height); ++row) {
        uint32_t* line = pixels + row * stride;
        for (size_t col = 1; col <= static_cast<size_t>(width); ++col) {
            int32_t v = static_cast<int32_t>(line[col]);
            if (v >= 0) continue;
            if (table != nullptr && -v <= layers) {
                line[col] = table[-v];
            } else {
                int64_t t = (static_cast<int64_t>(v) * -255) / layers;
                line[col] = blend_color(near_color, far_color, static_cast<int32_t>(t));
            }
        }
    }
    std::free(table);
}

}  // namespace

int32_t flood_seeds(PlatformWindow* window, int32_t x, int32_t y, bool all_octets, Point seeds[9]) {
    seeds[0] = {x, y};
    int32_t n = app.grid_size;
    if (!all_octets || n <= 0) return 1;
    int32_t h = n / 2;
    int32_t cx = h, cy = h;
    if (app.display_mode == DISPLAY_TILED && tiles_shown(window)) {
        // Truncation toward zero: a point left of or above the first tile counts as in it.
        cx = app.origin_x + ((x - app.origin_x) / n) * n + h;
        cy = app.origin_y + ((y - app.origin_y) / n) * n + h;
    } else if (app.display_mode != DISPLAY_WINDOW) {
        // Stretched fullscreen, also when tiled fullscreen fell back to the stretched square.
        cx = app.origin_x + app.tile_extent / 2;
        cy = app.origin_y + app.tile_extent / 2;
    }
    int32_t dx = x > cx ? x - cx : cx - x;
    int32_t dy = y > cy ? y - cy : cy - y;
    seeds[1] = {cx + dy, cy + dx};
    seeds[2] = {cx - dy, cy + dx};
    seeds[3] = {cx + dy, cy - dx};
    seeds[4] = {cx - dy, cy - dx};
    seeds[5] = {cx + dx, cy + dy};
    seeds[6] = {cx - dx, cy + dy};
    seeds[7] = {cx + dx, cy - dy};
    seeds[8] = {cx - dx, cy - dy};
    return 9;
}

int32_t flood_distances(uint32_t* pixels, int32_t width, int32_t height, const Point* seeds,
                        int32_t seed_count, bool diagonal) {
    if (seed_count <= 0) return 0;
    // Indices are 32-bit words; no real client area comes near this.
    if ((static_cast<int64_t>(width) + 2) * (static_cast<int64_t>(height) + 2) > INT32_MAX)
        return FLOOD_OUT_OF_MEMORY;

    IndexQueue queue = {static_cast<uint32_t*>(std::malloc(QUEUE_START_ENTRIES * sizeof(uint32_t))),
                        QUEUE_START_ENTRIES, 0, 0};
    if (queue.entries == nullptr) return FLOOD_OUT_OF_MEMORY;

    // Marks are negative, colours are not: the words are read as signed.
    int32_t* word = reinterpret_cast<int32_t*>(pixels);
    const int32_t s = width + 2;
    int32_t target = 0;
    for (int32_t i = 0; i < seed_count; ++i) {
        Point p = seeds[i];
        if (p.x < 0 || p.x >= width || p.y < 0 || p.y >= height) continue;
        uint32_t idx = static_cast<uint32_t>((height - p.y) * s + p.x + 1);
        if (queue.count == 0) {
            target = word[idx];
            if (target < 0) continue;
        }
        word[idx] = -1;
        queue.entries[queue.count++] = idx;
    }

    int32_t last = -1;
    while (queue.head < queue.count) {
        if (!queue_make_room(&queue)) {
            std::free(queue.entries);
            return FLOOD_OUT_OF_MEMORY;
        }
        uint32_t idx = queue.entries[queue.head++];
        int32_t m = word[idx] - 1;
        last = m;
        reach(word, idx + 1, target, m, &queue);
        reach(word, idx - 1, target, m, &queue);
        reach(word, idx + s, target, m, &queue);
        reach(word, idx - s, target, m, &queue);
        if (diagonal) {
            reach(word, idx + s + 1, target, m, &queue);
            reach(word, idx + s - 1, target, m, &queue);
            reach(word, idx - s + 1, target, m, &queue);
            reach(word, idx - s - 1, target, m, &queue);
        }
    }
    std::free(queue.entries);
    return -last - 1;
}

void gradient_flood_fill(PlatformWindow* window, int32_t x, int32_t y, bool all_octets, bool diagonal,
                         RgbValue near_color, RgbValue far_color) {
    ScreenSurface surface = capture_client(window, true);
    if (surface.pixels == nullptr) return;
    prepare_framed(surface.pixels, surface.width, surface.height);
    Point seeds[9];
    int32_t seed_count = flood_seeds(window, x, y, all_octets, seeds);
    int32_t layers =
        flood_distances(surface.pixels, surface.width, surface.height, seeds, seed_count, diagonal);
    if (layers == FLOOD_OUT_OF_MEMORY) {
        // A fill that stopped part way would be a wrong picture: leave the window as it was.
        release_surface(&surface);
        return;
    }
    if (layers > 0)
        color_layers(surface.pixels, surface.width, surface.height, layers, near_color, far_color);
    write_back_surface(surface, false);
    release_surface(&surface);
}

void flood_fill_key(PlatformWindow* window, uint32_t key) {
    if (app.tool_busy) return;
    Point p = platform_screen_to_client(window, platform_message_pos());
    bool diagonal = platform_caps_lock_on();
    if (app.display_mode == DISPLAY_WINDOW && app.rulebar_visible && p.y >= app.grid_size) return;
    bool ctrl = platform_key_held(VK_CONTROL);
    if (key == 'F' && ctrl) {
        // "White only": a pixel that cannot be read (outside the client area) is not white.
        uint32_t pixel = app.window_dc != nullptr ? canvas_get_pixel(app.window_dc, p.x, p.y) : CLR_INVALID;
        if (pixel == CLR_INVALID || (pixel & SURFACE_COLOR_BITS) != WHITE) return;
    }
    app.tool_busy = true;
    RgbValue near_color, far_color;
    if (key == 'F') {
        near_color = app.fill_color;
        far_color = app.fill_color2;
    } else {
        near_color = far_color = ctrl ? BLACK : WHITE;
    }
    bool all_octets = platform_key_held(VK_SHIFT);
    gradient_flood_fill(window, p.x, p.y, all_octets, diagonal, near_color, far_color);
}
