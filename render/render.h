// The batch renderer: a growth from the options' start, written in the form the output name asks for.
// SPDX-License-Identifier: MIT
#pragma once

#include "render/render_options.h"

// Grows the rule from the start the options give (the single centre cell, a seeded fill or a
// pattern) for options.generations generations and writes the picture, the atlas, the sheet, the
// animation or the pattern to options.output_path. Returns the exit code: 0, or 1 after a line on
// stderr when memory is short or the file cannot be written.
int render_picture(const RenderOptions& options);

// 1, after the reason on stderr, when the buffers of the options' grid do not fit in the memory
// this process may still take (engine/memory_need.h); else 0.
int refuse_short_memory(const RenderOptions& options);
