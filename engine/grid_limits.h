// The sizes a grid may have: the largest one and the one every front end makes unasked.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace vexilant {

/// Largest grid the program accepts: the largest window side X11 can map, and a picture of 1 GiB.
constexpr int32_t MAX_GRID_SIZE = 32767;
/// The grid every front end makes when none is asked for: the viewer's start-up size.
constexpr int32_t DEFAULT_GRID_SIZE = 127;

/// Whether a grid of this many cells across can be made: positive, odd (a centre cell) and at most
/// MAX_GRID_SIZE. Each front end says in its own words why another is refused.
constexpr bool usable_grid_size(int32_t size) { return size >= 1 && size <= MAX_GRID_SIZE && size % 2 == 1; }

}  // namespace vexilant
