// Expand black: the P key, the decision mask and the apply pass.
// SPDX-License-Identifier: MIT
#include "tools/expand_black.h"

#include <cstdlib>

#include "platform/platform.h"
#include "tools/screen_surface.h"

namespace {

constexpr uint32_t WHITE = 0x00FFFFFF;

// Blackness flags of one client row, with one extra flag on each side standing for the missing
// neighbour beyond the client edge.
void row_flags(const uint32_t* row, int32_t width, uint8_t missing, uint8_t* flags) {
    flags[0] = missing;
    for (int32_t x = 0; x < width; ++x) flags[x + 1] = (row[x] & SURFACE_COLOR_BITS) == 0 ? 1 : 0;
    flags[width + 1] = missing;
}

// Mask pass, judged on the captured words only: 1 for a pixel the apply pass changes. Growing, a
// non-black pixel with a black neighbour; boundary, a black pixel with a non-black edge neighbour
// (these are the ones kept). A neighbour off the client area does not exist, so it must decide
// nothing: it reads as non-black when growing and as black for the boundary. Three rolling rows
// of flags keep the inner loop free of bounds tests.
bool mark_pixels(const uint32_t* pixels, int32_t width, int32_t height, ExpandMode mode, uint8_t* mask) {
    size_t span = static_cast<size_t>(width) + 2;
    uint8_t* flags = static_cast<uint8_t*>(std::malloc(3 * span));
    if (flags == nullptr) return false;
    const uint8_t missing = mode == EXPAND_BOUNDARY ? 1 : 0;
    uint8_t* above = flags;
    uint8_t* here = flags + span;
    uint8_t* below = flags + 2 * span;
    // Client row y is memory row height - 1 - y.
    auto row_at = [&](int32_t y) { return pixels + static_cast<size_t>(height - 1 - y) * width; };
    for (size_t i = 0; i < span; ++i) above[i] = missing;
    row_flags(row_at(0), width, missing, here);
    for (int32_t y = 0; y < height; ++y) {
        if (y + 1 < height) {
            row_flags(row_at(y + 1), width, missing, below);
        } else {
            for (size_t i = 0; i < span; ++i) below[i] = missing;
        }
        uint8_t* mask_row = mask + static_cast<size_t>(height - 1 - y) * width;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t i = x + 1;
            uint8_t edge_all_black = here[i - 1] & here[i + 1] & above[i] & below[i];
            uint8_t edge_any_black = here[i - 1] | here[i + 1] | above[i] | below[i];
            uint8_t mark;
            if (mode == EXPAND_BOUNDARY) {
                mark = here[i] & (edge_all_black ^ 1);
            } else if (mode == EXPAND_PLUS) {
                mark = (here[i] ^ 1) & edge_any_black;
            } else {
                uint8_t corner_any_black = above[i - 1] | above[i + 1] | below[i - 1] | below[i + 1];
                mark = (here[i] ^ 1) & (edge_any_black | corner_any_black);
            }
            mask_row[x] = mark;
        }
        uint8_t* spare = above;
        above = here;
        here = below;
        below = spare;
    }
    std::free(flags);
    return true;
}

}  // namespace

void expand_black(PlatformWindow* window, ExpandMode mode) {
    ScreenSurface surface = capture_client(window, false);
    if (surface.pixels == nullptr) return;
    size_t words = static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height);
    // One byte per pixel in the order of the words.
    uint8_t* mask = static_cast<uint8_t*>(std::malloc(words));
    if (mask == nullptr) {
        release_surface(&surface);
        return;
    }
    if (!mark_pixels(surface.pixels, surface.width, surface.height, mode, mask)) {
        std::free(mask);
        release_surface(&surface);
        return;
    }
    for (size_t i = 0; i < words; ++i) {
        bool black = (surface.pixels[i] & SURFACE_COLOR_BITS) == 0;
        if (mode == EXPAND_BOUNDARY) {
            if (black && mask[i] == 0) surface.pixels[i] = WHITE;
        } else if (!black && mask[i] == 1) {
            surface.pixels[i] = 0;
        }
    }
    std::free(mask);
    write_back_surface(surface, false);
    release_surface(&surface);
}

void expand_black_key(PlatformWindow* window, uint32_t) {
    ExpandMode mode = EXPAND_PLUS;
    if (platform_key_held(VK_CONTROL))
        mode = EXPAND_SQUARE;
    else if (platform_key_held(VK_SHIFT))
        mode = EXPAND_BOUNDARY;
    expand_black(window, mode);
}
