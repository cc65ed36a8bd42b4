// Colour choice: the colour dialogs, the custom-colour list in most-recently-chosen order, the fill
// colour keys and the exchange of the cell colours.
// SPDX-License-Identifier: MIT
#include "export/color_choice.h"

#include <utility>

#include "display/presentation.h"
#include "engine/cell_picture.h"
#include "platform/platform.h"

bool choose_color(PlatformWindow* owner, RgbValue* value) {
    ColorRef chosen = swap_red_blue(*value);
    // The dialog reads and may edit the custom colours even when it is cancelled.
    if (!platform_choose_color(owner, &chosen, app.custom_colors)) return false;
    *value = swap_red_blue(chosen);
    remember_custom_color(chosen & 0xFFFFFF);
    return true;
}

void remember_custom_color(ColorRef colour) {
    ColorRef carry = colour;
    for (ColorRef& slot : app.custom_colors) {
        const ColorRef old = slot;
        slot = carry;
        if ((old & 0xFFFFFF) == colour) return;
        carry = old & 0xFFFFFF;
    }
}

void choose_cell_color(PlatformWindow* window, int palette_entry) {
    RgbValue& color = palette_entry == 0 ? app.color0 : app.color1;
    if (choose_color(window, &color)) app.image_info->palette[palette_entry] = color;
    paint_cells(window, false);
}

void choose_fill_colors(PlatformWindow* window) {
    if (!choose_color(window, &app.fill_color)) return;
    choose_color(window, &app.fill_color2);
}

void swap_fill_colors() {
    const RgbValue first = app.fill_color;
    app.fill_color = app.fill_color2;
    app.fill_color2 = first;
}

void invert_fill_colors() {
    app.fill_color ^= 0xFFFFFF;
    app.fill_color2 ^= 0xFFFFFF;
}

void swap_cell_colors(PlatformWindow* window) {
    if (app.image_info != nullptr) std::swap(app.image_info->palette[0], app.image_info->palette[1]);
    std::swap(app.color0, app.color1);
    paint_cells(window, false);
}
