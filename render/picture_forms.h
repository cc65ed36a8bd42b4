// The renderer's picture forms beyond the plain still: atlas, tile sheet, animation.
// SPDX-License-Identifier: MIT
#pragma once

#include "render/render_options.h"

struct RenderRun;

// Each returns the exit code: 0, or 1 after a line on stderr (a picture too large for its form or
// for the memory available, memory short, or a file that cannot be written).

// Before any growth: refuses (1, after a line on stderr) a sheet, animation or scaled picture that
// its file form or the memory could not hold; 0 when it fits or is a plain picture.
int refuse_oversized_picture(const RenderOptions& options);

// --atlas: every rule of the list (or of the family) on its own, from the centre cell.
int render_rule_atlas(const RenderOptions& options);

// A .gif output: expects the run's grid at generation 0.
int render_growth_animation(RenderRun& run);

// --sheet: expects the run's grid at generation -g.
int render_tile_sheet(RenderRun& run);

