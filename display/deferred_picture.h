// Deferred painting of a drawn run: a generation is expanded and painted when it is looked at.
//
// Every generation of a drawn run in window mode or stretched fullscreen would be expanded and
// painted, yet the window is shown at most once per presentation interval. So the run loop only
// notes that the newest generation is not drawn yet, and draws it when anything can see it: before
// each presentation (only the part of the window on the screen, when the rest is off it), before
// any message is handled (exports, the clipboard, the screen tools and WM_PAINT read the picture or
// the window's pixels), and before the loop turns idle. What can be seen is what drawing every
// generation would show. Tiled fullscreen shows every generation in its own tile and is painted
// at once.
// SPDX-License-Identifier: MIT
#pragma once

// Notes that app.cur_cells holds a drawn generation that is not yet painted.
void defer_picture();

// Expands and paints the deferred generation into the whole picture and window, if one waits.
void draw_deferred_picture();

// Before a presentation: the deferred generation painted where the window lies on the screen; the
// rest of the picture stays deferred until draw_deferred_picture.
void draw_deferred_visible_picture();
