// The batch renderer: the viewer's start-up growth on app, written out as the viewer's BMP export.
// SPDX-License-Identifier: MIT
#pragma once

#include "render/render_options.h"

// Grows the rule from the single centre cell for options.generations generations and writes the
// picture to options.output_path. Expects app's buffers unallocated (as after reset_app_state) and
// leaves them allocated for the caller to release. Returns the exit code: 0, or 1 after a line on
// stderr when memory is short or the file cannot be written.
int render_picture(const RenderOptions& options);
