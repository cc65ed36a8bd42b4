// The tile sheet: successive generations, one per tile, laid out as tiled fullscreen lays them out.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/cell_picture.h"

struct RenderRun;

// Called now and then with the tiles (or frames) done so far and their total.
using GrowthProgress = std::function<void(int64_t done, int64_t total)>;

// Reads "COLSxROWS" (or "COLSXROWS"), both at least 1. Empty on success, else what is wrong with it.
std::string parse_sheet_size(const std::string& text, int32_t* across, int32_t* down);

// From the generation in the run's grid: tile k shows that generation + k, for the across x down
// tiles of side N in reading order, on the dead colour; the grid ends at the last tile's
// generation. The sheet is an 8-bit two-colour picture of N * across x N * down in the run's
// colours, written into *info and *bits.
void draw_tile_sheet(RenderRun& run, int32_t across, int32_t down, vexilant::ImageInfo* info,
                     std::vector<uint8_t>* bits, const GrowthProgress& progress);
