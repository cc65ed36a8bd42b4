// The one top-level window: its class, creation and sizing, fullscreen switching, window messages.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Caption, system menu, minimize and maximize boxes, no sizing border.
constexpr uint32_t MAIN_WINDOW_STYLE = 0x00CB0000;
constexpr int32_t MAIN_WINDOW_X = 100;
constexpr int32_t MAIN_WINDOW_Y = 100;

// Registers the class "Vexilant" with the caller's window procedure, the program's icon and a black
// background.
void register_main_class(WindowProc proc);

// Creates the window at (100, 100) with an N x N client area, sets app.main_window and
// app.window_dc, enters fullscreen with -f or else shows it normally, and paints it.
// False when the window cannot be made.
bool create_main_window();

// Window mode <-> fullscreen. Entering starts the tile sheet afresh and is stretched while Shift is
// held; leaving ends a tile burst already under way. Painting follows from the WM_SIZE it causes.
void toggle_fullscreen();

// The leaving half of toggle_fullscreen; only called in fullscreen.
void leave_fullscreen();

// Clears (fullscreen) or sets the caption bits and shows the window maximized or restored.
void set_fullscreen_style(PlatformWindow* window, bool fullscreen);

// WM_SIZE of kind size_kind: minimizing stops the run and titles the window "Sleeping"; restoring
// fits the window to the rule bar; maximizing a captioned window enters fullscreen. Then repaints.
void main_window_size(PlatformWindow* window, uint32_t size_kind);
