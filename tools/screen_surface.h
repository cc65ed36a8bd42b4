// The screen surface: a 32-bit copy of the client area that a screen tool edits, and the colour
// blend shared by the two gradient tools.
//
// A surface lives for one tool call: capture_client, edit pixels, write_back_surface,
// release_surface. Words are stored bottom-up: surface column sx, row sy counted from the top, is
// pixels[(Hs - 1 - sy) * Ws + sx], with Ws x Hs the surface size (W x H, or (W + 2) x (H + 2) when
// framed; window pixel (x, y) then lies at surface (x + 1, y + 1)). Index + Ws is one row up on
// screen, index - Ws one row down. The low 24 bits of a word are 0x00RRGGBB; after a capture the
// top byte is unspecified, so every colour test masks with SURFACE_COLOR_BITS.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "core/app_state.h"

struct PlatformWindow;

constexpr uint32_t SURFACE_COLOR_BITS = 0x00FFFFFF;

struct ScreenSurface {
    PlatformWindow* window;  // the window the client area was taken from
    uint32_t* pixels;        // owned, malloc'd; null when the capture failed
    int32_t width;           // W, client width at capture time
    int32_t height;          // H, client height at capture time
    bool framed;             // a one-pixel ring around the client pixels
};

// Surface width and height in words, frame included.
inline int32_t surface_stride(const ScreenSurface& surface) {
    return surface.width + (surface.framed ? 2 : 0);
}
inline int32_t surface_rows(const ScreenSurface& surface) {
    return surface.height + (surface.framed ? 2 : 0);
}

// Index of window pixel (x, y) in the surface's words.
inline int64_t surface_index(const ScreenSurface& surface, int32_t x, int32_t y) {
    int32_t f = surface.framed ? 1 : 0;
    return static_cast<int64_t>(surface_rows(surface) - 1 - (y + f)) * surface_stride(surface) + x + f;
}

// Copies the client area of window from app.window_dc. The frame ring of a framed surface holds
// no defined colour. pixels is null (and nothing else is usable) when there is no canvas, the
// client area is empty or memory is short: the tool then gives up without touching the window.
ScreenSurface capture_client(PlatformWindow* window, bool framed);

// Copies the picture part back to the place each pixel came from: in window mode the top W x W
// square (the picture; the rule bar below it stays), or all W x H when whole_client; in tiled
// fullscreen the sheet of tiles; in stretched fullscreen, and in tiled fullscreen when the
// picture was painted stretched because fewer than two tiles fit, the square at origin_x,
// origin_y of side tile_extent. Nothing happens for a failed capture.
void write_back_surface(const ScreenSurface& surface, bool whole_client);

// Frees the words; the surface is empty afterwards.
void release_surface(ScreenSurface* surface);

// True when display_mode is tiled fullscreen and the last painting laid out tiles, by the rule
// the painting uses: at least two N x N tiles fit the window's rectangle (right, bottom).
bool tiles_shown(PlatformWindow* window);

// Per-channel blend (from * (255 - t) + to * t) / 255 with t clamped to 0..255; top byte 0.
RgbValue blend_color(RgbValue from, RgbValue to, int32_t t);

// The colours of a gradient of steps >= 1 steps: entry j, 0 <= j <= steps, is
// blend_color(from, to, j * 255 / steps). Malloc'd, freed by the caller; null when memory is short
// (the caller then blends pixel by pixel, with the same result).
RgbValue* gradient_table(RgbValue from, RgbValue to, int32_t steps);
