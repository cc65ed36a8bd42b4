// Reading a figure's size: a named one, or width x height in points.
// SPDX-License-Identifier: MIT
#include "render/figure_style.h"

#include <algorithm>

#include "engine/user_values.h"

// Words an orbit's fate for a label, where only an oscillation needs its period as a number, and
// turns a size text into a FigureSize. The size is either a row copied from FIGURE_SIZES or one
// built from two sides in points.
std::string class_words(vexilant::OrbitClass kind, uint64_t period) {
    if (kind == vexilant::OrbitClass::Oscillates) return "period " + std::to_string(period);
    return vexilant::orbit_class_name(kind);
}

// *size is written only on success, so a refused text leaves the caller's size as it was.
std::string read_figure_size(const std::string& text, FigureSize* size) {
    for (const FigureSize& named : FIGURE_SIZES) {
        if (text == named.name) {
            *size = named;
            return {};
        }
    }
    const std::string reason = "write screen, column, page or WIDTHxHEIGHT in points, each side " +
                               std::to_string(FIGURE_SMALLEST_SIDE) + " to " + std::to_string(FIGURE_LARGEST_SIDE);
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return reason;
    uint64_t sides[2] = {0, 0};
    const std::string parts[2] = {text.substr(0, x), text.substr(x + 1)};
    for (int i = 0; i < 2; ++i)
        if (vexilant::read_whole_number(parts[i], FIGURE_SMALLEST_SIDE, FIGURE_LARGEST_SIDE, &sides[i]))
            return reason;
    // Type is a seventieth of the width, held between 7 and 16: 700 points give 10, while 300
    // would give 4.3 and get 7.
    const double width = static_cast<double>(sides[0]);
    *size = {nullptr, width, static_cast<double>(sides[1]), 1, std::clamp(width / 70, 7.0, 16.0)};
    return {};
}
