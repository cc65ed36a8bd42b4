// Every file form the programs write, and which one a name, a --format word and the kind of output
// ask for: one table for the renderer's -o, --stats, --plot and census, the Python module and the
// viewer's export.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/refusal.h"

enum class OutputForm : uint8_t { Bmp, Png, Gif, Rle, Csv, Json, Sqlite, Svg, Pdf };

// The kinds of output, each taking some of the forms.
enum class OutputUse : uint8_t {
    Picture,  // the picture or the cells: .bmp, .png, .gif, .rle; BMP for standard output or no extension
    Census,   // a census table: .csv, .json, .sqlite; CSV for standard output
    Series,   // a population series: .csv, .json; CSV for standard output
    Plot,     // a plot: .svg, .png, .pdf
};

// "bmp", "png", ...: the form's --format word, which is also its extension.
const char* form_word(OutputForm form);

// The form a --format word names, as written in lower case ("png"), as coreutils reads such words;
// false for no form.
bool form_of_word(const std::string& word, OutputForm* form);

// The forms a use takes, in the order messages list them.
std::vector<OutputForm> use_forms(OutputUse use);

// "bmp, png, gif or rle" (words) or ".bmp, .png, .gif or .rle" (extensions): a use's forms for a
// message, the last joined by last_joint ("or", "and").
std::string use_forms_text(OutputUse use, bool extensions, const char* last_joint = "or");

// What a file name's extension says: the part of its last path component after its last dot, when
// that dot is not the component's first character (".config" has none, "pic." the empty one).
enum class NamedForm : uint8_t { NoExtension, Known, Unknown };

// The extension with its dot (".png", "." for "pic."), or "" for none.
std::string path_extension(const std::string& path);

// The form path's extension names, in any case, into *form (when Known).
NamedForm form_named_by(const std::string& path, OutputForm* form);

// The form to write path in for use. format_word (null when none was given) names a form
// explicitly. With dash_is_stdout, "-" is standard output. In order:
// - a known extension decides; a format word that names another form is a Conflict, and a form the
//   use does not take is a BadForm (value the path);
// - else the format word decides, refused (BadForm, value the word) when the use does not take it;
// - else standard output or a name without an extension gets the use's default (BMP for a picture,
//   CSV for a table or a series; a plot has none), and an unknown extension is a BadForm.
vexilant::Refusal decide_output_form(const std::string& path, const char* format_word, OutputUse use,
                                     bool dash_is_stdout, OutputForm* form);
