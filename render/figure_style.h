// The one look of every figure the programs draw (the renderer's plot and atlas caption, the
// Python report's histogram and atlas): colours, type sizes, figure sizes and legend words.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "engine/cell_types.h"
#include "engine/census.h"

using vexilant::RgbValue;

// Colours, distinguishable in print and to the colour-blind (Okabe and Ito's palette).
constexpr RgbValue FIGURE_INK = 0x262626;      // text, axes and the frame
constexpr RgbValue FIGURE_GRID = 0xDDDDDD;     // grid lines
constexpr RgbValue FIGURE_SERIES = 0x0072B2;   // the population curve; the dead boundary's bars
constexpr RgbValue FIGURE_MIRROR = 0xE69F00;   // the mirror boundary's bars
constexpr RgbValue FIGURE_CYCLE = 0xD55E00;    // where the cycle starts
constexpr RgbValue FIGURE_PERIOD = 0xE69F00;   // one period, shaded at FIGURE_PERIOD_OPACITY
constexpr double FIGURE_PERIOD_OPACITY = 0.25;
constexpr RgbValue FIGURE_NOTE = 0x555555;     // what a figure leaves out, said in it

// The legend's and the titles' words.
constexpr const char* FIGURE_POPULATION_WORDS = "population";
constexpr const char* FIGURE_CYCLE_WORDS = "cycle starts";  // then " (generation P)"
constexpr const char* FIGURE_PERIOD_WORDS = "one period";   // then " (Q generations)"
constexpr const char* FIGURE_DENSITY_WORDS = "density (live cells / N\u00b2)";
constexpr const char* FIGURE_DEAD_BOUNDARY = "dead boundary";
constexpr const char* FIGURE_MIRROR_BOUNDARY = "mirror boundary";

inline const char* boundary_words(bool mirror) { return mirror ? FIGURE_MIRROR_BOUNDARY : FIGURE_DEAD_BOUNDARY; }

// How a label names an orbit's fate: "period Q" for an oscillation, else its class.
std::string class_words(vexilant::OrbitClass kind, uint64_t period);

// A figure's size: for a screen, or for a column or the width of a printed page.
struct FigureSize {
    const char* name;  // "screen", "column", "page"; null for a size given in points
    double width;      // points (a PNG: pixels_per_point pixels each)
    double height;
    double pixels_per_point;  // a PNG's resolution: 1 on a screen, 300 dpi in print
    double font_size;         // the type of tick labels and legend; titles a little larger
};

constexpr int FIGURE_SIZE_COUNT = 3;
constexpr FigureSize FIGURE_SIZES[FIGURE_SIZE_COUNT] = {
    {"screen", 900, 520, 1, 13},
    {"column", 252, 180, 300.0 / 72, 7},  // 3.5 x 2.5 inches
    {"page", 504, 288, 300.0 / 72, 8.5},  // 7 x 4 inches
};

// The sides a size in points may have.
constexpr int32_t FIGURE_SMALLEST_SIDE = 100;
constexpr int32_t FIGURE_LARGEST_SIDE = 10000;

// "screen", "column", "page", or WIDTHxHEIGHT in points (FIGURE_SMALLEST_SIDE to
// FIGURE_LARGEST_SIDE each; a PNG gets a pixel a point and type for its width). Empty on success,
// else what is wrong with it.
std::string read_figure_size(const std::string& text, FigureSize* size);
