// The window's pixels, owned by the program and drawn in software, pixel-exactly on every backend.
//
// Every drawing operation of the program goes to a Canvas: the window's client area as 32-bit words,
// top row first, low 24 bits 0x00RRGGBB (the same layout as a screen-surface word and an RgbValue).
// Words the program writes have a top byte of 0. Every operation clips to the canvas and adds what
// it changed to the dirty rectangle, which the backend takes when it presents the canvas.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "engine/cell_picture.h"

using vexilant::ImageInfo;
using vexilant::RgbValue;

struct Point {
    int32_t x;
    int32_t y;
};

// Right and bottom edges are exclusive; empty when right <= left or bottom <= top.
struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct Canvas {
    int32_t width;
    int32_t height;
    uint32_t* pixels;  // width * height words, row y at pixels + y * width; owned
    Point pen;         // current point of move-to / line-to
    Rect dirty;        // changed since the backend last presented; empty when nothing changed
};

// The colour a pixel read gives outside the canvas.
constexpr uint32_t CLR_INVALID = 0xFFFFFFFF;

Canvas* canvas_create(int32_t width, int32_t height);  // all black; null when memory is short
void canvas_destroy(Canvas* canvas);
// New size; the overlapping top-left part keeps its pixels, new area is black; all of it dirty.
void canvas_resize(Canvas* canvas, int32_t width, int32_t height);

// Fills left <= x < right, top <= y < bottom.
void canvas_fill_rect(Canvas* canvas, Rect rect, RgbValue color);

// Move-to / line-to: a line from the current point up to but not including (x, y), after which
// (x, y) is the current point. Slanted lines follow Bresenham's midpoint rule from the start point.
void canvas_move_to(Canvas* canvas, int32_t x, int32_t y);
void canvas_line_to(Canvas* canvas, int32_t x, int32_t y, RgbValue pen_color);

// The cell picture at one pixel per cell with its top-left corner at (x, y): the 8-bit bottom-up
// rows, each byte an index into the two palette entries of info.
void canvas_draw_cells(Canvas* canvas, int32_t x, int32_t y, const ImageInfo& info, const uint8_t* bits);

// canvas_draw_cells limited to the canvas rectangle part, leaving the dirty rectangle alone: parts
// that do not overlap may be drawn from several threads at once. The caller then marks what was
// drawn with canvas_mark_dirty.
void canvas_draw_cells_part(Canvas* canvas, int32_t x, int32_t y, const ImageInfo& info, const uint8_t* bits,
                            Rect part);

// Adds rect, clipped to the canvas, to the dirty rectangle.
void canvas_mark_dirty(Canvas* canvas, Rect rect);

// The cell picture scaled into dest. With smoothing each destination pixel is the area-weighted mean
// of the source pixels it covers; without, the nearest source pixel.
void canvas_stretch_cells(Canvas* canvas, Rect dest, const ImageInfo& info, const uint8_t* bits,
                          bool smoothing);

// Inverts the colour bits of every pixel in rect (the top byte stays 0).
void canvas_invert_rect(Canvas* canvas, Rect rect);

// A single pixel as a COLORREF (0x00BBGGRR), CLR_INVALID outside the canvas.
uint32_t canvas_get_pixel(const Canvas* canvas, int32_t x, int32_t y);

// Block copies between the canvas and a bottom-up array of 32-bit words of surface_width x
// surface_height (the row surface_height - 1 - sy holds surface row sy counted from the top).
// Copies the w x h block at canvas (cx, cy) to surface (sx, sy), or back; both sides clipped.
void canvas_copy_to_surface(const Canvas* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h,
                            uint32_t* surface, int32_t surface_width, int32_t surface_height, int32_t sx,
                            int32_t sy);
void canvas_copy_from_surface(Canvas* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h,
                              const uint32_t* surface, int32_t surface_width, int32_t surface_height,
                              int32_t sx, int32_t sy);

// The dirty rectangle, which becomes empty.
Rect canvas_take_dirty(Canvas* canvas);
