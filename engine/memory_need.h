// What a grid size needs in memory, what the machine can still give, and the refusal of a size too big.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace vexilant {

// Bytes this process may still take: the smaller of the kernel's MemAvailable (/proc/meminfo) and
// the room left under the address-space limit RLIMIT_AS (the limit less the VmSize already used).
// -1 when neither is known.
int64_t memory_available();

// The viewer's buffers at start-up for an N x N grid: both octant buffers, the cell picture, the
// window's canvas at one 32-bit pixel per cell and the window system's backing store of the same
// size. A start in fullscreen (screen_pixels > 0) makes the window at N x N and then shows it
// covering the screen, so the backing store is the screen's size instead.
int64_t viewer_memory_need(int32_t grid_size, int64_t screen_pixels);

// Grids' worth of cell buffers the cycle search holds beside the grid it starts from
// (engine/orbit.cpp): the tortoise and the hare, and the start and the tortoise's earlier place.
constexpr int32_t CYCLE_SEARCH_GRIDS = 3;

// The batch renderer's buffers: both packed cell buffers of each grid it holds at once: its own, and
// while it grows the cycle search's (CYCLE_SEARCH_GRIDS), or in an animation the frame before's.
// Its pictures and files are written a band of rows at a time as they are made and are not held:
// a still, a scaled one and an animation's frames need no room of their own.
int64_t renderer_memory_need(int32_t grid_size, int32_t grids = 1);

// Empty when need fits in available (or available is unknown, -1), else the reason to show, naming
// the size, the need and what is available.
std::string refuse_memory_need(int32_t grid_size, int64_t need, int64_t available);

}  // namespace vexilant
