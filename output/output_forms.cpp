// The one table of file forms, and the choice of a form from a name and a word.
// SPDX-License-Identifier: MIT
#include "output/output_forms.h"

#include "engine/quoted_text.h"

using vexilant::Fault;
using vexilant::Refusal;

namespace {

// Maps between file forms and their words, and settles which form a path is written in. One table
// pairs each form with its word and is searched in both directions, while use_forms says what a
// kind of output accepts. decide_output_form joins the two: it checks the format word, then reads
// the path's extension, then falls back on a default. It writes the caller's form only when it
// accepts; a refusal instead carries the fault, the rejected value and the forms to choose from.
struct FormRow {
    OutputForm form;
    const char* word;
};

// form_of_word compares exactly and form_named_by lowers the extension first, so a word stored
// here with a capital or a dot would never match an extension.
const FormRow FORMS[] = {
    {OutputForm::Bmp, "bmp"},       {OutputForm::Png, "png"}, {OutputForm::Gif, "gif"},
    {OutputForm::Rle, "rle"},       {OutputForm::Csv, "csv"}, {OutputForm::Json, "json"},
    {OutputForm::Sqlite, "sqlite"}, {OutputForm::Svg, "svg"}, {OutputForm::Pdf, "pdf"},
};

// Changes only A to Z, so the result does not depend on the locale and other bytes pass through.
std::string lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

bool takes(OutputUse use, OutputForm form) {
    for (OutputForm each : use_forms(use))
        if (each == form) return true;
    return false;
}

// The form standard output and a name without an extension get; false when the use has none.
bool default_form(OutputUse use, OutputForm* form) {
    switch (use) {
        case OutputUse::Picture:
            *form = OutputForm::Bmp;
            return true;
        case OutputUse::Census:
        case OutputUse::Series:
            *form = OutputForm::Csv;
            return true;
        case OutputUse::Plot:
            break;
    }
    return false;
}

// Lists the forms with their dots, which suits a fault in the path; a caller refusing a format
// word replaces that list.
Refusal refused(Fault fault, const std::string& value, OutputUse use, std::string detail) {
    Refusal r;
    r.fault = fault;
    r.value = value;
    r.forms = use_forms_text(use, true);
    r.detail = std::move(detail);
    return r;
}

}  // namespace

const char* form_word(OutputForm form) {
    for (const FormRow& row : FORMS)
        if (row.form == form) return row.word;
    return "bmp";
}

bool form_of_word(const std::string& word, OutputForm* form) {
    for (const FormRow& row : FORMS) {
        if (word != row.word) continue;
        *form = row.form;
        return true;
    }
    return false;
}

std::vector<OutputForm> use_forms(OutputUse use) {
    switch (use) {
        case OutputUse::Picture:
            return {OutputForm::Bmp, OutputForm::Png, OutputForm::Gif, OutputForm::Rle};
        case OutputUse::Census:
            return {OutputForm::Csv, OutputForm::Json, OutputForm::Sqlite};
        case OutputUse::Series:
            return {OutputForm::Csv, OutputForm::Json};
        case OutputUse::Plot:
            break;
    }
    // Plot arrives here through its break.
    return {OutputForm::Svg, OutputForm::Png, OutputForm::Pdf};
}

std::string use_forms_text(OutputUse use, bool extensions, const char* last_joint) {
    const std::vector<OutputForm> forms = use_forms(use);
    std::string text;
    for (size_t i = 0; i < forms.size(); ++i) {
        // The last joint replaces the comma: two forms give ".csv or .json", three give ".csv,
        // .json or .sqlite".
        if (i > 0) text += i + 1 == forms.size() ? std::string(" ") + last_joint + " " : ", ";
        text += std::string(extensions ? "." : "") + form_word(forms[i]);
    }
    return text;
}

std::string path_extension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // A dot before start belongs to a directory, as in "a.b/pic", and one at start begins a hidden
    // name; neither marks an extension.
    if (dot == std::string::npos || dot <= start) return {};
    return path.substr(dot);
}

NamedForm form_named_by(const std::string& path, OutputForm* form) {
    const std::string extension = path_extension(path);
    if (extension.empty()) return NamedForm::NoExtension;
    // For "pic." the word after the dot is empty and matches no row, so the name is Unknown and
    // not NoExtension.
    return form_of_word(lower(extension.substr(1)), form) ? NamedForm::Known : NamedForm::Unknown;
}

Refusal decide_output_form(const std::string& path, const char* format_word, OutputUse use,
                           bool dash_is_stdout, OutputForm* form) {
    OutputForm asked = OutputForm::Bmp;
    // The word is checked before the path, so a bad word is refused even when the extension alone
    // would have decided.
    if (format_word != nullptr && (!form_of_word(format_word, &asked) || !takes(use, asked))) {
        Refusal r = refused(Fault::BadForm, format_word, use, "the forms are " + use_forms_text(use, false));
        r.forms = use_forms_text(use, false);
        return r;
    }
    const bool to_stdout = dash_is_stdout && path == "-";
    OutputForm named = OutputForm::Bmp;
    const NamedForm naming = to_stdout ? NamedForm::NoExtension : form_named_by(path, &named);
    if (naming == NamedForm::Known) {
        // Tested before the conflict below: "a.csv" for a picture with the word "png" is a
        // BadForm, while "a.gif" with "png" is a Conflict.
        if (!takes(use, named))
            return refused(Fault::BadForm, path, use,
                           vexilant::quote_text(path_extension(path)) + " is none of " +
                               use_forms_text(use, true, "and"));
        if (format_word != nullptr && named != asked)
            return refused(Fault::Conflict, path, use,
                           std::string("the name asks for ") + form_word(named) + " and the format for " +
                               form_word(asked));
        *form = named;
        return {};
    }
    // Reached with an unknown extension too, so "pic.dat" with the word "png" is written as PNG.
    if (format_word != nullptr) {
        *form = asked;
        return {};
    }
    if (naming == NamedForm::NoExtension && default_form(use, form)) return {};
    return refused(Fault::BadForm, path, use,
                   (naming == NamedForm::Unknown ? vexilant::quote_text(path_extension(path)) + " is"
                                                 : std::string("a name without an extension is")) +
                       " none of " + use_forms_text(use, true, "and"));
}
