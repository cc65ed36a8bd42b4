// A vector figure in points: rectangles, lines and text, written as SVG (its text as <text>
// elements) or drawn by cairo as PDF (real text) and PNG, the same picture in every form.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/cell_types.h"
#include "output/output_forms.h"

using vexilant::RgbValue;

enum class TextAnchor : uint8_t { Start, Middle, End };

// One thing drawn, in drawing order. Coordinates are points from the top-left corner.
struct FigureItem {
    enum Kind : uint8_t { Rect, Line, Text } kind = Rect;
    // The part of the figure it belongs to ("frame", "population", "legend", ...): the SVG's
    // class attribute, so a reader (or a test) finds the parts by name.
    std::string role;
    RgbValue color = 0x000000;
    double opacity = 1;
    // Rect: x, y, width, height, filled with color, or only outlined when line_width > 0.
    double x = 0, y = 0, width = 0, height = 0;
    double line_width = 0;
    double dash = 0;             // Line and outline: dash and gap length; 0 is solid
    std::vector<double> points;  // Line: x0, y0, x1, y1, ... joined in order
    std::string text;            // Text: UTF-8, at (x, y) on its baseline
    double font_size = 10;
    bool bold = false;
    TextAnchor anchor = TextAnchor::Start;
    bool vertical = false;  // Text: turned a quarter to read upwards
};

struct Figure {
    double width = 0, height = 0;  // points
    std::vector<FigureItem> items;
};

// The family every figure's text is set in, with what an SVG viewer without it uses instead.
constexpr const char* FIGURE_FONT = "DejaVu Sans";
constexpr const char* FIGURE_FONT_FALLBACK = "DejaVu Sans, Verdana, Arial, sans-serif";

// How wide text is set in the figures' font, in points, as cairo measures it (the SVG viewer's
// font may differ a little: figures leave room for that).
double figure_text_width(const std::string& text, double font_size, bool bold);

// The words of text in lines no wider than room as width_of measures a line (a word wider than
// that stands alone); none for a text of no words. Any type and any measure: a figure's, the
// atlas's one-bit type.
std::vector<std::string> wrapped_words(const std::string& text, double room,
                                       const std::function<double(const std::string&)>& width_of);

// The words of text in lines no wider than width (a word wider than that stands alone); one empty
// line for a text of no words.
std::vector<std::string> figure_wrapped_lines(const std::string& text, double font_size, bool bold,
                                              double width);

// A colour as SVG and CSS write it: "#rrggbb".
std::string hex_color(RgbValue color);

// The figure as an SVG document.
std::string figure_svg(const Figure& figure);

// The figure's file bytes in form (Svg, Pdf or Png; anything else is SVG); a PNG has
// pixels_per_point pixels for each point. Empty, with *error cairo's reason, when cairo fails.
std::vector<uint8_t> figure_bytes(OutputForm form, const Figure& figure, double pixels_per_point,
                                  std::string* error);
