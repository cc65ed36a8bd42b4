// The sizes a grid may have: the largest one and the one every front end makes unasked.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace vexilant {

/// Largest grid the program accepts: the largest window side X11 can map, and a picture of 1 GiB.
constexpr int32_t MAX_GRID_SIZE = 32767;
/// The grid every front end makes when none is asked for: the viewer's start-up size.
constexpr int32_t DEFAULT_GRID_SIZE = 127;

}  // namespace vexilant
