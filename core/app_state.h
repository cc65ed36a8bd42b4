// The viewer's one process-wide state record; every subsystem of the viewer reads and writes its
// fields directly. The automaton's own fields (grid_size, cur_cells, next_cells, rule_table,
// mirror_mode) are those of the engine's byte grid the record is made of.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "engine/byte_grid.h"
#include "engine/cell_picture.h"
#include "engine/generation_step.h"

// The viewer is written in the engine's names (OctantBuffer, RgbValue, cell_index, ...).
using namespace vexilant;

struct PlatformWindow;  // defined by the platform backend only
struct Canvas;          // raster/canvas.h: the window's pixels

enum DisplayMode : uint8_t { DISPLAY_WINDOW = 0, DISPLAY_TILED = 1, DISPLAY_STRETCHED = 2 };

// The steps_left value that starts an endless run.
constexpr uint32_t STEPS_FOREVER = 4294967294u;

struct AppState : ByteGrid {
    // Options from the command line.
    int32_t opt_grid_size = 127;
    char rule_text[16] = "12359";  // at most 15 characters, NUL-terminated
    bool opt_mirror = false;
    bool opt_fullscreen = false;
    RgbValue color0 = 0x000000;       // dead cells, palette entry 0
    RgbValue color1 = 0xFFFFFF;       // live cells, palette entry 1
    RgbValue fill_color = 0xFFFF00;   // first fill / gradient colour of the screen tools
    RgbValue fill_color2 = 0xFF0000;  // second gradient colour
    int32_t opt_sleep_ms = 0;         // pause between drawn generations; <= 0 means none

    // Automaton: the byte grid's fields (engine/byte_grid.h): grid_size, N, fixed after start-up;
    // cur_cells, the generation shown and edited; next_cells; rule_table; mirror_mode.
    StepLayout step_layout;    // the threaded step's split, kept between generations
    bool seed_pending = true;  // the random generator is not seeded yet

    // Cell picture.
    ImageInfo* image_info = nullptr;  // owned: 48-byte header with the two palette entries
    uint8_t* image_bits = nullptr;    // owned: N bottom-up rows of image_stride(N) bytes
    // A drawn run paints when the picture is looked at (display/deferred_picture.h): the newest
    // drawn generation is not yet in image_bits and on the canvas, or not yet in the part of the
    // canvas on the screen.
    bool picture_deferred = false;
    bool visible_picture_deferred = false;

    // Presentation layout, written by the fullscreen paintings.
    DisplayMode display_mode = DISPLAY_WINDOW;
    int32_t tiles_across = 0;
    int32_t tiles_down = 0;
    int32_t tile_count = 0;
    int32_t tile_index = 0;
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    int32_t tile_extent = 0;
    bool rulebar_visible = false;

    // Window; both handles stay null until the window exists (and always in the batch renderer).
    PlatformWindow* main_window = nullptr;
    Canvas* window_dc = nullptr;

    // Run loop.
    uint32_t steps_left = 0;        // generations still to compute; 0 is idle
    double generation_total = 0.0;  // generations computed since start, never reset
    int32_t updates_off = 0;        // not 0: generations are neither drawn nor paused for
    int32_t sleep_left = 0;         // pause still to serve before the next generation, ms
    bool tool_busy = false;         // a screen tool ran and the queue was not yet seen empty

    // Output and colours. The export path is held whole, however long the chosen path is.
    std::string export_path = "out.bmp";
    ColorRef custom_colors[16] = {};
};

extern AppState app;

// The viewer's one worker pool, shared by the step, the expansion and the painting; made on first
// use with the default thread count and kept for the life of the process.
WorkerPool* viewer_workers();

// Frees both cell buffers, then the cell picture's header and rows; their fields become null.
void release_app_buffers();

// Frees the cell buffers and the cell picture and puts every field back to its initial value.
void reset_app_state();
