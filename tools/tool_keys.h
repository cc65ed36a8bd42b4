// The screen tools' key handlers, and the calls the window procedure's key table makes for them.
//
// Each handler takes the window and the virtual key of the message and reads the modifiers and
// the cursor position itself, as of the message being handled (platform_key_held,
// platform_caps_lock_on, platform_message_pos). None of them reports anything back.
//
//   Key row                               Message                      Call
//   'F', 'L'                              WM_KEYDOWN                   flood_fill_key(window, key)
//   'G', 'J'                              WM_KEYDOWN                   color_replace_key(window, key)
//   'P'                                   WM_KEYDOWN                   expand_black_key(window, key)
//   'T'                                   WM_KEYDOWN                   invert_screen_key(window, key)
//   VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN     WM_KEYDOWN and WM_SYSKEYDOWN walk_cursor_key(window, key)
//
// The arrow rows are the only tool rows also taken as system keys (Alt held); the tool_busy guard
// of F, L, G and J lives in their handlers, and the run loop clears tool_busy.
// SPDX-License-Identifier: MIT
#pragma once

#include "tools/color_replace.h"
#include "tools/cursor_walk.h"
#include "tools/expand_black.h"
#include "tools/flood_fill.h"
