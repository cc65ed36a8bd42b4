// The figures' look handed to Python as data, so the report's figures and the renderer's agree.
// SPDX-License-Identifier: MIT
#include "module_figures.h"

#include "raster/rule_bar_glyphs.h"
#include "render/figure.h"
#include "render/figure_style.h"
#include "render/render_options.h"

namespace py = pybind11;

void define_figure_style(py::module_& m) {
    py::dict style;
    style["font"] = FIGURE_FONT;
    style["ink"] = hex_color(FIGURE_INK);
    style["grid"] = hex_color(FIGURE_GRID);
    style["series"] = hex_color(FIGURE_SERIES);
    style["mirror_series"] = hex_color(FIGURE_MIRROR);
    style["cycle"] = hex_color(FIGURE_CYCLE);
    style["period"] = hex_color(FIGURE_PERIOD);
    style["period_opacity"] = FIGURE_PERIOD_OPACITY;
    style["note"] = hex_color(FIGURE_NOTE);
    // The atlas's colours: the renderer's dead and live cells, and the frame of an empty thumbnail.
    const RenderOptions defaults;
    style["dead"] = hex_color(defaults.color0);
    style["live"] = hex_color(defaults.color1);
    style["frame"] = hex_color(RULE_BAR_GREY);
    style["boundary"] = py::make_tuple(boundary_words(false), boundary_words(true));
    py::dict sizes;
    for (const FigureSize& size : FIGURE_SIZES)
        sizes[size.name] =
            py::make_tuple(size.width, size.height, size.pixels_per_point * 72, size.font_size);
    style["sizes"] = sizes;
    m.attr("FIGURE_STYLE") = style;
    m.def("_class_words", [](int kind, uint64_t period) {
        if (kind < 0 || kind >= vexilant::ORBIT_CLASS_COUNT) throw py::value_error("no such class");
        return class_words(static_cast<vexilant::OrbitClass>(kind), period);
    });
}
