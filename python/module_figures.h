// The figures' one look (render/figure_style.h) for the Python report: _vexilant.FIGURE_STYLE.
// SPDX-License-Identifier: MIT
#pragma once

#include <pybind11/pybind11.h>

void define_figure_style(pybind11::module_& m);
