// Cursor walk (arrow keys) and screen inversion (key T): exact pointer placement for the screen
// tools, and an on-screen negative of the client area.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

struct PlatformWindow;

// An arrow key as the key message brings it, WM_KEYDOWN or WM_SYSKEYDOWN alike: direction from
// the key, step 10 with Shift (else 1), to_white with Ctrl, to_black with Alt.
void walk_cursor_key(PlatformWindow* window, uint32_t key);

// Without to_white and to_black: moves the pointer by (dx, dy) * step. Otherwise walks pixel by
// pixel from the pointer along (dx, dy) over app.window_dc: past the run of the start colour when
// it is a wanted one, to the first white (to_white) or black (to_black) pixel, and puts the pointer
// there; no such pixel before the client edge leaves it where it is. Where the platform cannot
// move the pointer nothing happens.
void walk_cursor(int32_t dx, int32_t dy, int32_t step, bool to_white, bool to_black);

// T: inverts every pixel of app.window_dc within the screen's size; a second T restores them.
void invert_screen_key(PlatformWindow* window, uint32_t key);
void invert_screen();
