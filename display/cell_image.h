// The viewer's cell picture: app.image_info and app.image_bits, made at start-up and freed at exit.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "core/app_state.h"

// Creates app.image_info if needed and fills it; replaces app.image_bits by a new, cleared buffer;
// sets the palette to color0, color1. False (nothing allocated) when memory is short.
bool init_cell_image(int32_t width, int32_t height, RgbValue color0, RgbValue color1);

// Frees app.image_info, then app.image_bits.
void release_cell_image();
