// The census for Python: its plan, its cases run on the cores, its rows as Python values, and the
// table's columns, classes, statements, texts and database, all from the engine's one census table.
// SPDX-License-Identifier: MIT
#pragma once

#include <pybind11/pybind11.h>

namespace py = pybind11;

// Adds the census's functions and data to module m: _census_cases, _census, _census_key,
// _census_table_text, _CensusDatabase (the renderer's database code), CENSUS_COLUMNS,
// CENSUS_CLASSES, CENSUS_SCHEMA_SQL.
void define_census(py::module_& m);
