// The window icon "main_icon": PNG files of the grown icon at 16, 32, 48 and 64 pixels.
//
// The definition is generated at build time: vexilant_make_icons (resources/icons/) grows the
// picture and writes the PNGs, resources/embed_icon.cmake turns them into arrays.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

#include "platform/platform.h"

extern const IconImage main_icon_images[];
extern const size_t main_icon_image_count;  // entries in main_icon_images
