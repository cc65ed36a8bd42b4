// The main window's procedure: window messages, and the routing of keys and clicks to operations.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Handles WM_DESTROY, WM_SIZE, WM_PAINT, WM_COMMAND, the routed keys of WM_KEYDOWN and
// WM_SYSKEYDOWN, and both button clicks, returning 0; every other message, and every key without
// a row, goes to platform_default_handling, whose result it returns. Modifiers are read with
// platform_key_held / platform_caps_lock_on, as of the message being handled.
int32_t main_window_proc(PlatformWindow* window, const Message& message);
