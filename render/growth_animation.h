// The animated GIF of the growth: one frame every K generations, each the picture blown up by a factor.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "render/tile_sheet.h"

struct AnimationRequest {
    int32_t frames = 1;      // frames written, >= 1
    int32_t every = 1;       // generations from one frame to the next, >= 1
    int32_t delay_ms = 100;  // shown per frame
    int32_t scale = 1;       // pixels per cell across, >= 1
};

// From the generation in the run's grid: frame i shows that generation + i * every. Writes the GIF
// to path as it is made (FileWriter), each frame read a band of rows at a time: neither the frames
// nor the file are held in memory, only the grid of the frame before. False with *error naming the
// path and the reason.
bool write_growth_animation(RenderRun& run, const std::string& path, const AnimationRequest& request,
                            const GrowthProgress& progress, std::string* error);
