// The values Python code hands the module, read by the engine's one reader of each and refused
// in Python's terms: vexilant.InvalidValue (a ValueError) naming the parameter, or a TypeError for
// a value of the wrong type.
// SPDX-License-Identifier: MIT
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include "engine/cell_types.h"
#include "engine/refusal.h"
#include "engine/user_values.h"

namespace py = pybind11;

// Makes vexilant.InvalidValue in module m; once, at import.
void define_invalid_value(py::module_& m);

// Raises vexilant.InvalidValue for the refusal of parameter's value (shown as Python shows it):
// the message says what is wrong in Python's terms, and the exception carries parameter, value,
// fault ("out of range", ... engine/refusal.h's fault_name), low, high (for a range, else None),
// forms and detail.
[[noreturn]] void raise_refusal(const char* parameter, const py::handle& value,
                                const vexilant::Refusal& refusal);

// The decimal text of an int (not a bool); TypeError naming parameter for anything else.
std::string int_text(const py::handle& value, const char* parameter);

// Each reads its parameter as the engine reads the value, or raises.
int32_t read_size_arg(const py::handle& size, const char* parameter = "size");
uint64_t read_generations_arg(const py::handle& generations, const char* parameter = "generations");
uint64_t read_seed_arg(const py::handle& seed, const char* parameter = "seed");
// None is the default limit of the grid size (engine/orbit.h).
uint64_t read_limit_arg(const py::handle& limit, int32_t grid_size, const char* parameter = "limit");
// A rule's atlas index, 0 to 1023 (bit b set when block sum b gives a live cell).
uint16_t read_atlas_index_arg(const py::handle& index, const char* parameter = "rules");
// None is Unset; True and False are On and Off.
vexilant::MirrorChoice mirror_choice(const py::handle& mirror, const char* parameter = "mirror");
// A rule text (str) with the mirror setting.
vexilant::RuleChoice read_rule_arg(const py::handle& rule, vexilant::MirrorChoice mirror,
                                   const char* parameter = "rule");
// A colour: text as the renderer's -0 and -1 read it, an int 0xRRGGBB, or an (r, g, b) triple.
vexilant::RgbValue read_color_arg(const py::handle& color, const char* parameter);
