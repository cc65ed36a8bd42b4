// Drawing the rule bar on a canvas: the grey strip and the eleven buttons of a rule's entries.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

struct Canvas;

constexpr int32_t RULE_BAR_HEIGHT = 16;
constexpr int RULE_BUTTON_COUNT = 11;  // entries 0..9 and mirror mode
// The bar's only colours: the strip, and the buttons and strokes of entries on and off.
constexpr uint32_t RULE_BAR_GREY = 0x808080;   // GRAY_BRUSH
constexpr uint32_t RULE_BAR_BLACK = 0x000000;  // BLACK_BRUSH, BLACK_PEN
constexpr uint32_t RULE_BAR_WHITE = 0xFFFFFF;  // WHITE_BRUSH, WHITE_PEN

// The bar of an n-wide picture with its top at row top of canvas: the grey strip and the eleven
// buttons showing rule_table's entries 0..9 and mirror. Needs no window: the renderer's rule atlas
// draws each thumbnail's bar with it, on its own canvas, from any thread.
void draw_rule_bar_on(Canvas* canvas, int32_t n, int32_t top, const uint8_t* rule_table, bool mirror);
