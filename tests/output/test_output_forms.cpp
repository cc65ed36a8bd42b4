// Tests of the one table of file forms: what a name, a --format word and the kind of output ask for.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "output/output_forms.h"

using vexilant::Fault;

namespace {

TEST(OutputForms, NameThenFormatThenDefaultDecide) {
    const struct {
        const char* path;
        const char* format;  // null: none given
        OutputUse use;
        bool dash_is_stdout;
        Fault fault;
        OutputForm form;
    } cases[] = {
        // A known extension decides, in any case; only the extension of the last component counts.
        {"a.png", nullptr, OutputUse::Picture, true, Fault::None, OutputForm::Png},
        {"A.PNG", nullptr, OutputUse::Picture, true, Fault::None, OutputForm::Png},
        {"x.Gif", nullptr, OutputUse::Picture, true, Fault::None, OutputForm::Gif},
        {"cells.RlE", nullptr, OutputUse::Picture, true, Fault::None, OutputForm::Rle},
        {"a.rle.png", nullptr, OutputUse::Picture, true, Fault::None, OutputForm::Png},
        {"dir.png/x", nullptr, OutputUse::Picture, true, Fault::None, OutputForm::Bmp},
        {".png", nullptr, OutputUse::Picture, true, Fault::None, OutputForm::Bmp},  // a hidden name, no extension
        {"x.png", "png", OutputUse::Picture, true, Fault::None, OutputForm::Png},
        {"x.png", "bmp", OutputUse::Picture, true, Fault::Conflict, OutputForm::Bmp},
        {"x.csv", nullptr, OutputUse::Picture, true, Fault::BadForm, OutputForm::Bmp},  // a form of another use
        // Without an extension (or with one no form has) the word decides, else the use's default.
        {"x", "gif", OutputUse::Picture, true, Fault::None, OutputForm::Gif},
        {"x.data", "rle", OutputUse::Picture, true, Fault::None, OutputForm::Rle},
        {"x.data", nullptr, OutputUse::Picture, true, Fault::BadForm, OutputForm::Bmp},
        {"pic.", nullptr, OutputUse::Picture, true, Fault::BadForm, OutputForm::Bmp},
        {"x", nullptr, OutputUse::Picture, true, Fault::None, OutputForm::Bmp},
        {"-", nullptr, OutputUse::Picture, true, Fault::None, OutputForm::Bmp},
        {"-", "png", OutputUse::Picture, true, Fault::None, OutputForm::Png},
        {"x", "PNG", OutputUse::Picture, true, Fault::BadForm, OutputForm::Bmp},  // words are lower case
        {"x", "csv", OutputUse::Picture, true, Fault::BadForm, OutputForm::Bmp},
        // Tables, series and plots take their own forms.
        {"c.SQLite", nullptr, OutputUse::Census, true, Fault::None, OutputForm::Sqlite},
        {"c.json", nullptr, OutputUse::Census, true, Fault::None, OutputForm::Json},
        {"-", nullptr, OutputUse::Census, true, Fault::None, OutputForm::Csv},
        {"c.png", nullptr, OutputUse::Census, true, Fault::BadForm, OutputForm::Bmp},
        {"s.Json", nullptr, OutputUse::Series, true, Fault::None, OutputForm::Json},
        {"s.sqlite", nullptr, OutputUse::Series, true, Fault::BadForm, OutputForm::Bmp},
        {"p.PDF", nullptr, OutputUse::Plot, true, Fault::None, OutputForm::Pdf},
        {"-", nullptr, OutputUse::Plot, true, Fault::BadForm, OutputForm::Bmp},
        {"p", nullptr, OutputUse::Plot, true, Fault::BadForm, OutputForm::Bmp},
        // Where "-" is a name like any other, it has no extension.
        {"-", nullptr, OutputUse::Picture, false, Fault::None, OutputForm::Bmp},
    };
    for (const auto& c : cases) {
        OutputForm form = OutputForm::Bmp;
        const vexilant::Refusal r = decide_output_form(c.path, c.format, c.use, c.dash_is_stdout, &form);
        EXPECT_EQ(r.fault, c.fault) << c.path << " " << (c.format ? c.format : "-") << ": " << r.detail;
        if (!r) {
            EXPECT_EQ(form, c.form) << c.path;
        }
        if (r) {
            EXPECT_FALSE(r.detail.empty() || r.forms.empty()) << c.path;
        }
    }
    OutputForm form = OutputForm::Bmp;
    EXPECT_EQ(decide_output_form("pic.webp", nullptr, OutputUse::Picture, true, &form).detail,
              "'.webp' is none of .bmp, .png, .gif and .rle");
}

TEST(OutputForms, WordsExtensionsAndLists) {
    for (OutputForm form : {OutputForm::Bmp, OutputForm::Png, OutputForm::Gif, OutputForm::Rle, OutputForm::Csv,
                            OutputForm::Json, OutputForm::Sqlite, OutputForm::Svg, OutputForm::Pdf}) {
        OutputForm back = OutputForm::Bmp;
        ASSERT_TRUE(form_of_word(form_word(form), &back)) << form_word(form);
        EXPECT_EQ(back, form);
    }
    EXPECT_EQ(use_forms_text(OutputUse::Picture, false), "bmp, png, gif or rle");
    EXPECT_EQ(use_forms_text(OutputUse::Census, true, "and"), ".csv, .json and .sqlite");
    EXPECT_EQ(path_extension("a/b.c/d"), "");
    EXPECT_EQ(path_extension("a/b.tar.gz"), ".gz");
    EXPECT_EQ(path_extension("pic."), ".");
}

}  // namespace
