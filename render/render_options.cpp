// The batch renderer's options: the table, getopt_long over it, and the values read by the engine.
// SPDX-License-Identifier: MIT
#include "render/render_options.h"

#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/octant_store.h"
#include "engine/orbit.h"
#include "engine/quoted_text.h"
#include "engine/user_values.h"
#include "engine/worker_pool.h"
#include "render/rule_atlas.h"
#include "render/tile_sheet.h"

#ifndef VEXILANT_VERSION
#error "VEXILANT_VERSION comes from CMake's project(VERSION)"
#endif

// Turns the command line into a RenderOptions ready to run, or into one with proceed cleared that
// carries a refusal, the help or the version. parse_render_options builds getopt_long's tables
// from OPTION_TABLE and hands each option to apply_option in the order typed. What depends on
// several options waits until all are read: the rule list, the atlas generation, the output forms,
// the forbidden combinations and the defaults, in that order, because later steps read fields that
// earlier ones fill. Checks report a problem as text, empty when there is none, and refuse turns
// it into the final message.
const char* const render_version_text = "vexilant-render " VEXILANT_VERSION "\n";
const char* const render_try_help_text = "Try 'vexilant-render --help' for more information.\n";

// A cycle_limit of 0 means that none was given, so the engine's default for the size applies. The
// size is a parameter rather than options.grid_size, so the limit can be asked for a grid other
// than the one in the options.
uint64_t cycle_limit_of(const RenderOptions& options, int32_t grid_size) {
    return options.cycle_limit > 0 ? options.cycle_limit : vexilant::default_cycle_limit(grid_size);
}

using namespace vexilant;

namespace {

// The viewer keeps at most 15 characters of a rule, and so does the renderer.
constexpr size_t RULE_TEXT_CAPACITY = 16;

// Keys of the options that have no short letter; short letters are their own keys.
enum LongOnlyKey : int {
    // Starting at 256 keeps these keys apart from the short letters and from the '?' and ':' that
    // getopt_long returns; tests of key < 128 rely on it. KEY_VERSION has to stay first and
    // KEY_END last, since long_only_given is sized and indexed by the distance from KEY_VERSION. A
    // new key goes between them.
    KEY_VERSION = 256,
    KEY_PATTERN,
    KEY_SYMMETRIZE,
    KEY_ATLAS,
    KEY_RULES,
    KEY_COLUMNS,
    KEY_SHEET,
    KEY_FRAMES,
    KEY_EVERY,
    KEY_DELAY,
    KEY_SCALE,
    KEY_CYCLE_LIMIT,
    KEY_CYCLE,
    KEY_JSON,
    KEY_STATS,
    KEY_CENSUS,
    KEY_PLOT,
    KEY_LABELS,
    KEY_LABEL_SIZE,
    KEY_SORT,
    KEY_ATLAS_GENERATION,
    KEY_PLOT_SIZE,
    KEY_FORMAT,
    KEY_PROGRESS,
    KEY_END,  // one past the last key
};

// One option: its long name, its key (the short letter, or a LongOnlyKey), the name of its value
// in the usage (null when it takes none) and its line of help. The usage, getopt_long's short and
// long tables are all made from this one list; apply_option gives each key its meaning.
struct OptionRow {
    const char* name;
    int key;
    const char* value;
    const char* help;
};

// The rows appear in the help in this order. A new row also needs a case in apply_option: a key
// without one falls to the default there, which accepts the option and changes nothing. Line
// breaks in a help text are set by hand, and render_usage_text only indents what follows them.
const OptionRow OPTION_TABLE[] = {
    {"size", 's', "SIZE", "cells across, 1 to 32767, made odd (default 127)"},
    {"rule", 'r', "RULE", "block sums giving a live cell, m: mirror (12359)"},
    {"mirror", 'm', nullptr, "outside the grid mirrors the ring inside the edge"},
    {"color0", '0', "COLOR", "dead cells: #rgb, #rrggbb, 0xrrggbb, decimal (0)"},
    {"color1", '1', "COLOR", "live cells (#fff)"},
    {"invert", 'i', nullptr, "swap the two colours as given so far"},
    {"generations", 'g', "COUNT", "generations to grow (default size / 2)"},
    {"output", 'o', "FILE",
     "write FILE (out.bmp): .bmp a BMP, .png a PNG, .gif an\n"
     "animated GIF, .rle the cells as a Golly pattern;\n"
     "other extensions are refused; - is stdout"},
    {"format", KEY_FORMAT, "FORM",
     "bmp, png, gif or rle: the form of -o - and of a name\n"
     "without one of those extensions (default bmp)"},
    {"seed", 'x', "SEED", "start from a random symmetric fill (0 to 2^64-1)"},
    {"pattern", KEY_PATTERN, "FILE",
     "start from the Golly pattern in FILE (RLE, .cells,\n"
     "Life 1.05/1.06, macrocell; gzip too; - is stdin)"},
    {"symmetrize", KEY_SYMMETRIZE, nullptr, "join the pattern's eight mirror images"},
    {"jobs", 'j', "N", "worker threads (default 0: VEXILANT_THREADS, else the cores available)"},
    {"atlas", KEY_ATLAS, nullptr,
     "one thumbnail per rule with its rule bar, in a grid\n"
     "(size 63 and size / 2 generations unless given)"},
    {"rules", KEY_RULES, "LIST", "the atlas's rules: rules and index ranges A-B, by ,"},
    {"columns", KEY_COLUMNS, "N", "thumbnails per atlas row (32)"},
    {"sheet", KEY_SHEET, "COLSxROWS", "one tile per generation from -g on, in reading order"},
    {"frames", KEY_FRAMES, "F", "frames of a .gif (default: up to -g generations)"},
    {"every", KEY_EVERY, "K", "generations from one .gif frame to the next (1)"},
    {"delay", KEY_DELAY, "MS", "milliseconds per .gif frame, in steps of 10 (100)"},
    {"scale", KEY_SCALE, "K", "draw every cell as K x K pixels (1)"},
    {"cycle-limit", KEY_CYCLE_LIMIT, "L",
     "generations --cycle, --plot and --census search (default:\n"
     "by size); -g searches as it steps, up to L if given"},
    {"cycle", KEY_CYCLE, nullptr, "print the orbit's preperiod and period, no picture"},
    {"json", KEY_JSON, nullptr, "--cycle prints one JSON object"},
    {"stats", KEY_STATS, "FILE", "generation,population of 0 to -g (.csv, .json, -)"},
    {"plot", KEY_PLOT, "FILE", "plot the population over -g (.svg, .png, .pdf)"},
    {"plot-size", KEY_PLOT_SIZE, "SIZE",
     "screen (900x520, the default), column (3.5 x 2.5\n"
     "in), page (7 x 4 in) or WxH points"},
    {"census", KEY_CENSUS, nullptr,
     "a row per rule of --rules, size -s (63,127), seed\n"
     "-x (1,5-9): its cycle and class, into -o (.csv,\n"
     ".json, .sqlite: resumed when run again)"},
    {"labels", KEY_LABELS, nullptr, "the atlas shows each rule (and class) in type, and\na caption of what it shows"},
    {"label-size", KEY_LABEL_SIZE, "PX", "the labels' type, 6 to 200 pixels high (10)"},
    {"sort", KEY_SORT, "KEY[:desc]",
     "order the atlas by the census: class, period,\npreperiod or population; :desc the largest first"},
    {"atlas-generation", KEY_ATLAS_GENERATION, "WHEN",
     "each atlas rule at generation WHEN, or with\n"
     "--census at cycle, its cycle's first state (the\ndefault), or last, the last state searched"},
    {"verbose", 'v', nullptr, "print the generations, seconds and rate to stderr"},
    {"quiet", 'q', nullptr, "no progress display and no warnings"},
    {"progress", KEY_PROGRESS, nullptr, "show the progress even when stderr is no terminal"},
    {"help", 'h', nullptr, "print this help and exit"},
    {"version", KEY_VERSION, nullptr, "print the version and exit"},
};

constexpr int MAX_JOBS = MAX_WORKER_THREADS;
// Larger factors only make pictures that no file form holds; the size check says so precisely.
constexpr int64_t MAX_SCALE = 65535;

// Null for a key without a row. option_problem depends on that to tell an unknown short letter
// from a known option that was used wrongly.
const OptionRow* find_option(int key) {
    for (const OptionRow& row : OPTION_TABLE)
        if (row.key == key) return &row;
    return nullptr;
}

// The text as typed, in single quotes; bytes that would not print are shown as \xNN.
std::string quote(const char* text) { return quote_text(text); }

// Makes a one-character string of the letter so that it goes through the same quoting as a whole
// word, which also shows an unprintable byte as \xNN.
std::string quote_letter(int letter) {
    const char text[2] = {static_cast<char>(letter), '\0'};
    return quote(text);
}

// Works on a copy and returns it, so it serves both parse_render_options, which returns the
// result, and apply_option, which assigns it back to *options. The message is passed without
// program name or final newline, as both are added here together with the hint about --help.
RenderOptions refuse(RenderOptions options, const std::string& message) {
    options.proceed = false;
    options.exit_code = 1;
    options.error = "vexilant-render: " + message + "\n" + render_try_help_text;
    return options;
}

// The option's value as its refusal words it: what the value is called, and the text after it.
// The engine reads every value (engine/user_values.h); this says it in the command line's terms.
std::string value_problem(const std::string& what, const Refusal& refusal) {
    const std::string shown = quote(refusal.value.c_str());
    switch (refusal.fault) {
        case Fault::OutOfRange:
            return what + " " + shown + " out of range: " + refusal.detail;
        case Fault::Empty:
        // For an empty or non-numeric text the quoted value says enough, so the detail is left
        // out. Other faults, such as a value that breaks a rule of its own, keep the engine's
        // explanation.
        case Fault::NotANumber:
            return "invalid " + what + " " + shown;
        default:
            return "invalid " + what + " " + shown + ": " + refusal.detail;
    }
}

// The whole-number options of the atlas, the animation and the scale, each with its range.
bool read_count_option(int key, const char* value, RenderOptions* options) {
    struct CountRange {
        int key;
        const char* what;
        uint64_t low;
        uint64_t high;
        // A pointer to member lets one loop store the number in whichever field the matching row
        // names, instead of one branch for each option.
        int32_t RenderOptions::*field;
    };
    // A high bound must fit in an int32_t, because the number is read as a uint64_t and cast to
    // the field's type once it has passed the range check.
    static const CountRange RANGES[] = {
        {KEY_COLUMNS, "number of columns", 1, ATLAS_MAX_COLUMNS, &RenderOptions::columns},
        {KEY_FRAMES, "number of frames", 1, INT32_MAX, &RenderOptions::frames},
        {KEY_EVERY, "generations per frame", 1, INT32_MAX, &RenderOptions::every},
        {KEY_DELAY, "frame delay", 0, 655350, &RenderOptions::delay_ms},
        {KEY_SCALE, "scale", 1, MAX_SCALE, &RenderOptions::scale},
    };
    for (const CountRange& range : RANGES) {
        if (range.key != key) continue;
        uint64_t number = 0;
        // A Refusal tests true when something is wrong, so the body of such an if is the failure
        // path, here and in the rest of the file. number is used only when the test is false.
        if (const Refusal r = read_whole_number(value, range.low, range.high, &number)) {
            *options = refuse(*options, std::string("invalid ") + range.what + " " + quote(value) + ": " + r.detail);
            return false;
        }
        options->*range.field = static_cast<int32_t>(number);
        return true;
    }
    // Reached only by a key that has no row in RANGES. apply_option sends just the five keys
    // listed there, so the two lists have to be kept in step.
    return true;
}

// The output's form from its name and --format, by the one table of forms (output/output_forms.h):
// a name's known extension decides, --format decides for standard output and for a name without
// one, and a --format that contradicts the name is refused, as is a name none of the forms has:
// either reading would leave a file whose name lies about its bytes. A census without --atlas
// writes a table, --stats a series and --plot a plot, each by its name. --cycle and --stats or
// --plot without -o take no --format. Empty when every form is decided.
std::string decide_output_forms(RenderOptions* options) {
    // A census alone writes a table; with --atlas it only supplies the order and labels of a
    // picture, so the output is then judged as a picture.
    const bool table = options->census && !options->atlas;
    if (table && options->format_given) return "--format applies to pictures and patterns, not to a census";
    // --cycle only prints, and --stats or --plot without -o write just their own files. In both
    // cases there is no -o file whose form --format could decide.
    const bool no_file = options->cycle || (!options->output_given &&
                                            (!options->stats_path.empty() || !options->plot_path.empty()));
    if (options->format_given && no_file)
        return "--format gives the form of the -o file, and nothing is written with -o here";
    const char* word = options->format_given ? options->format_word.c_str() : nullptr;
    const std::string picture_words = use_forms_text(OutputUse::Picture, false);
    const OutputUse use = table ? OutputUse::Census : OutputUse::Picture;
    // Without -o the word alone must decide, so the name passed is "-", which has no extension to
    // contradict it. --format png thus turns the default out.bmp into out.png, and the general
    // check below then finds name and word in agreement. Without this step the default .bmp would
    // clash with --format png.
    if (!options->output_given && !table && word != nullptr) {
        // The default name follows --format: out.png, out.gif, out.rle.
        if (decide_output_form("-", word, use, true, &options->form))
            return "invalid form " + quote(word) + ": give --format " + picture_words;
        options->output_path = std::string("out.") + form_word(options->form);
    }
    const std::string& path = options->output_path;
    // Runs for given and default names alike. The tests inside go from the special to the general:
    // a census has its own wording, then a clash between name and word, then a bad word, and what
    // remains is a name whose form cannot be told.
    if (const Refusal r = decide_output_form(path, word, use, true, &options->form)) {
        if (table)
            return "a census is written with -o as " + use_forms_text(use, true) + " (or - for CSV on stdout), not " +
                   quote(path.c_str());
        if (r.fault == Fault::Conflict)
            return "--format " + options->format_word + " and the name " + quote(path.c_str()) +
                   " ask for different forms: give one, or make them agree";
        // The refusal carries the text it could not read. When that is the --format word, the word
        // is blamed; otherwise the file name is.
        if (word != nullptr && r.value == word) return "invalid form " + quote(word) + ": give --format " + picture_words;
        return "cannot tell the form of " + quote(path.c_str()) + ": " + r.detail +
               "; name the file with one of them, or give --format " + picture_words;
    }
    // No word is passed for the --stats and --plot files, as --format speaks for the -o file
    // alone. Their names have to show the form themselves.
    if (!options->stats_path.empty() &&
        decide_output_form(options->stats_path, nullptr, OutputUse::Series, true, &options->stats_form))
        return "--stats writes " + use_forms_text(OutputUse::Series, true) + " (or - for CSV on stdout), not " +
               quote(options->stats_path.c_str());
    if (!options->plot_path.empty() &&
        decide_output_form(options->plot_path, nullptr, OutputUse::Plot, false, &options->plot_form))
        return "--plot draws " + use_forms_text(OutputUse::Plot, true) + ", not " + quote(options->plot_path.c_str());
    return {};
}

// The orbit's options (--cycle, --stats, --plot, --census, the atlas's labels and sort) against
// the others. Empty when the combination is fine.
std::string refuse_orbit_combination(const RenderOptions& options, bool limit_given) {
    // options.form must already be settled by decide_output_forms, because an animation can be
    // asked for by the file name as well as by --format.
    const bool gif = options.form == OutputForm::Gif;
    if (options.json && !options.cycle) return "--json applies only to --cycle";
    if ((options.labels || !options.sort_by.empty()) && !options.atlas)
        return std::string(options.labels ? "--labels" : "--sort") + " applies only to --atlas";
    if (!options.sort_by.empty() && !options.census)
        return "--sort orders the atlas by its census: give --census with it";
    // sizes and seeds are filled only by list values, so a single -s 63 or -x 5 leaves them empty
    // and passes. -s 63,127 is refused unless a census table is being made.
    if ((!options.sizes.empty() || !options.seeds.empty()) && (!options.census || options.atlas))
        return std::string("several ") + (options.sizes.empty() ? "seeds" : "sizes") +
               " apply only to --census without --atlas";
    if (limit_given && options.atlas && !options.census)
        return "--cycle-limit applies to the atlas only with --census";
    // These outputs visit the generations one by one, so their count is held to the int32_t range.
    // For example, -g 3000000000 is refused with --stats, while a plain picture passes this check.
    // A census atlas is exempt here.
    const bool steps_each = options.atlas || options.sheet_across > 0 || gif || !options.stats_path.empty() ||
                            !options.plot_path.empty();
    if (steps_each && options.generations > INT32_MAX && !options.census)
        return "-g goes up to 2147483647 for an atlas, a sheet, an animation, --stats and --plot, which "
               "step through every generation";
    if (options.cycle) {
        // output_given is tested rather than output_path, since the path holds a default name even
        // when -o was not typed.
        if (options.output_given || options.atlas || options.census || options.sheet_across > 0 ||
            !options.stats_path.empty() || !options.plot_path.empty())
            return "--cycle prints the cycle and writes nothing: -o, --atlas, --census, --sheet, --stats "
                   "and --plot do not apply";
    }
    if (!options.stats_path.empty() || !options.plot_path.empty()) {
        if (options.atlas || options.census || options.sheet_across > 0 || gif)
            return std::string(options.stats_path.empty() ? "--plot" : "--stats") +
                   " follows one orbit: --atlas, --census, --sheet and .gif do not apply";
        // Both paths are compared, not merely whether they were given: one stream cannot carry a
        // series and a picture, but either of them alone may go to standard output.
        if (options.stats_path == "-" && options.output_path == "-")
            return "--stats - and -o - would both write to stdout";
    }
    if (options.census && !options.atlas) {
        if (!options.pattern_path.empty())
            return "a census starts from the centre cell or -x seeds; --pattern does not apply";
        if (options.sheet_across > 0 || options.scale > 1)
            return "a census writes a table: --sheet and --scale do not apply";
    }
    return {};
}

// Which generation each atlas thumbnail shows: -g or --atlas-generation's count, else with a
// census the first state of each rule's cycle, so the picture shows what its label says.
std::string decide_atlas_generation(RenderOptions* options, bool given) {
    // Without --atlas-generation a census atlas shows the start of each cycle, unless -g names a
    // generation. Other runs keep the atlas_when they came with.
    if (!given) {
        if (options->atlas && options->census && !options->generations_given)
            options->atlas_when = RenderOptions::AtlasWhen::CycleStart;
        return {};
    }
    if (!options->atlas) return "--atlas-generation applies only to --atlas";
    if (options->generations_given) return "-g and --atlas-generation both set the atlas's generation; give one";
    // atlas_when was set by apply_option while --census might still have followed on the command
    // line, so the need for a census can only be checked here.
    if (options->atlas_when != RenderOptions::AtlasWhen::Count && !options->census)
        return "--atlas-generation cycle and last need the census of each rule: give --census with it";
    // A plain count becomes the ordinary generation count. Marking it as given keeps
    // parse_render_options from replacing it with half the grid size. This has to follow the clash
    // test above, which would otherwise mistake the mark for a typed -g.
    if (options->atlas_when == RenderOptions::AtlasWhen::Count) {
        options->generations = options->atlas_generation;
        options->generations_given = true;
    }
    return {};
}

// Options that only one picture form reads, or that no form can honour together: refused rather
// than silently ignored. Null when the combination is fine.
std::string refuse_combination(const RenderOptions& options, const bool given[], int key_base) {
    // The array covers only keys from key_base up. Asking about a short letter, such as 's' with a
    // base of 256, would index before its start; those options have their own _given fields.
    auto was_given = [&](int key) { return given[key - key_base]; };
    const bool gif = options.form == OutputForm::Gif;
    // --rules serves both an atlas and a census, so it is refused only when neither was asked for,
    // while --columns has a meaning for an atlas alone.
    if (!options.atlas && ((was_given(KEY_RULES) && !options.census) || was_given(KEY_COLUMNS)))
        return std::string(was_given(KEY_RULES) ? "--rules" : "--columns") + " applies only to --atlas";
    if (options.atlas && options.sheet_across > 0)
        return "--atlas and --sheet make different pictures; give one";
    if (options.atlas && gif) return "an atlas is a still picture: write it as .png or .bmp, not .gif";
    if (options.symmetrize && options.pattern_path.empty()) return "--symmetrize applies only to --pattern";
    if (options.atlas && (options.random_start || !options.pattern_path.empty()))
        return "an atlas grows every rule from the centre cell; --seed and --pattern do not apply";
    if (options.form == OutputForm::Rle && (options.atlas || options.sheet_across > 0 || options.scale > 1))
        return "a .rle file holds the cells, not a picture: --atlas, --sheet and --scale do not apply";
    if (options.sheet_across > 0 && gif)
        return "a tile sheet is a still picture: write it as .png or .bmp, not .gif";
    // The three options have defaults, so their fields cannot show whether they were typed; the
    // record of given keys can. The first one found in this order is named, and the rest are left
    // for the next try.
    if (!gif) {
        for (int key : {KEY_FRAMES, KEY_EVERY, KEY_DELAY}) {
            if (!was_given(key)) continue;
            const char* name = key == KEY_FRAMES ? "--frames" : key == KEY_EVERY ? "--every" : "--delay";
            return std::string(name) + " applies only to an animation: an output named .gif, or --format gif";
        }
    }
    // The length of an animation is either -g generations or a number of frames. --every may go
    // with either, as it only sets the step between frames.
    if (gif && was_given(KEY_FRAMES) && options.generations_given)
        return "-g and --frames both set the animation's length; give one";
    if (was_given(KEY_PLOT_SIZE) && options.plot_path.empty()) return "--plot-size applies only to --plot";
    if (was_given(KEY_LABEL_SIZE) && !options.labels) return "--label-size applies only to --labels";
    return refuse_orbit_combination(options, was_given(KEY_CYCLE_LIMIT));
}

// Gives the option its meaning. False after setting the refusal (or the end of the run after
// --help and --version) into *options.
bool apply_option(int key, const char* value, RenderOptions* options) {
    // Cases run in the order typed, so a repeated option overwrites its earlier value. value is
    // null for a row that takes none, so only cases whose row names a value may read it.
    switch (key) {
        case 's': {
            if (std::strchr(value, ',') != nullptr) {
                // Several sizes, for a census: each is checked as one size is.
                if (const Refusal r = read_size_list(value, &options->sizes)) {
                    *options = refuse(*options, "invalid size list " + quote(value) + ": " + r.detail);
                    return false;
                }
                // The first size of the list also fills grid_size, so that checks made on a single
                // size have one to work with: 63,127 gives 63. The census takes the whole list.
                options->grid_size = options->sizes.front();
                options->size_given = true;
                return true;
            }
            if (const Refusal r = read_grid_size(value, &options->grid_size, MAX_GRID_SIZE)) {
                *options = refuse(*options, value_problem("size", r));
                return false;
            }
            options->size_given = true;
            return true;
        }
        case 'r':
            // The rule is read without regard to -m, which may still follow on the command line.
            // parse_render_options joins the two once every option is known.
            if (const Refusal r = read_rule(value, MirrorChoice::Unset, &options->rule)) {
                *options = refuse(*options, value_problem("rule", r));
                return false;
            }
            options->rule_given = true;
            return true;
        case 'm':
            options->mirror = true;
            return true;
        case '0':
        case '1':
            if (const Refusal r = read_color(value, key == '0' ? &options->color0 : &options->color1)) {
                *options = refuse(*options, value_problem("colour", r));
                return false;
            }
            return true;
        case 'i': {
            // The swap acts on the colours as they stand at this point, so order matters. -1 #f00
            // -i makes the dead cells red, while -i -1 #f00 swaps the defaults first and then
            // makes the live cells red.
            const RgbValue held = options->color0;
            options->color0 = options->color1;
            options->color1 = held;
            return true;
        }
        case 'g':
            // Only an out-of-range count gets a reason after it; for other faults the quoted text
            // is thought to be enough.
            if (const Refusal r = read_generations(value, &options->generations)) {
                *options = refuse(*options, "invalid number of generations " + quote(value) +
                                                (r.fault == Fault::OutOfRange ? ": " + r.detail : std::string()));
                return false;
            }
            options->generations_given = true;
            return true;
        case 'o':
            if (*value == '\0') {
                *options = refuse(*options, "the output file name is empty");
                return false;
            }
            options->output_path = value;
            options->output_given = true;
            return true;
        case 'x': {
            // A comma or a '-' after the first character makes the value a list: 5-9 is a range,
            // while -5 goes on to read_seed as a single number. The test for an empty text comes
            // first, because value + 1 would otherwise point past its end.
            if (std::strchr(value, ',') != nullptr || (*value != '\0' && std::strchr(value + 1, '-') != nullptr)) {
                // Several seeds, for a census.
                if (const Refusal r = read_number_list(value, 0, UINT64_MAX, &options->seeds)) {
                    *options = refuse(*options, "invalid seed list " + quote(value) + ": " + r.detail);
                    return false;
                }
                options->random_start = true;
                // As with sizes, the first seed also fills the single field, so random_seed holds
                // a typed value whenever random_start is set.
                options->random_seed = options->seeds.front();
                return true;
            }
            if (const Refusal r = read_seed(value, &options->random_seed)) {
                *options = refuse(*options, "invalid seed " + quote(value) + ": " + r.detail);
                return false;
            }
            options->random_start = true;
            return true;
        }
        case KEY_FORMAT:
            options->format_word = value;  // read with -o's name, once every option is known
            options->format_given = true;
            return true;
        case KEY_PATTERN:
            if (*value == '\0') {
                *options = refuse(*options, "the pattern file name is empty");
                return false;
            }
            options->pattern_path = value;
            return true;
        case KEY_SYMMETRIZE:
            options->symmetrize = true;
            return true;
        case 'j': {
            uint64_t number = 0;
            if (const Refusal r = read_whole_number(value, 0, MAX_JOBS, &number)) {
                *options = refuse(*options, "invalid number of jobs " + quote(value) + ": " + r.detail + " (0: the default)");
                return false;
            }
            options->jobs = static_cast<int>(number);
            return true;
        }
        case KEY_ATLAS:
            options->atlas = true;
            return true;
        case KEY_RULES:
            if (*value == '\0') {
                *options = refuse(*options, "the rule list of --rules is empty");
                return false;
            }
            options->rule_list = value;
            return true;
        case KEY_SHEET: {
            // Unlike the engine's readers this one reports by text, empty on success. Later checks
            // take a sheet_across above 0 as the sign that a sheet was asked for.
            const std::string reason = parse_sheet_size(value, &options->sheet_across, &options->sheet_down);
            if (!reason.empty()) {
                *options = refuse(*options, "invalid tile sheet " + quote(value) + ": " + reason);
                return false;
            }
            return true;
        }
        case KEY_COLUMNS:
        case KEY_FRAMES:
        case KEY_EVERY:
        case KEY_DELAY:
        case KEY_SCALE:
            return read_count_option(key, value, options);
        case KEY_CYCLE_LIMIT:
            if (const Refusal r = read_cycle_limit(value, &options->cycle_limit)) {
                *options = refuse(*options, "invalid cycle limit " + quote(value) + ": " + r.detail);
                return false;
            }
            return true;
        case KEY_CYCLE:
            options->cycle = true;
            return true;
        case KEY_JSON:
            options->json = true;
            return true;
        case KEY_STATS:
        case KEY_PLOT:
            if (*value == '\0') {
                *options = refuse(*options, std::string("the file name of ") +
                                                (key == KEY_STATS ? "--stats" : "--plot") + " is empty");
                return false;
            }
            (key == KEY_STATS ? options->stats_path : options->plot_path) = value;
            return true;
        case KEY_CENSUS:
            options->census = true;
            return true;
        case KEY_LABELS:
            options->labels = true;
            return true;
        case KEY_SORT: {
            // This string hides the int key of the switch inside the case. It first holds the
            // whole value and is cut down to the name once the order has been read from it.
            std::string key = value;
            const size_t colon = key.find(':');
            // period gives asc and period:desc gives desc. A bare colon, as in period:, leaves an
            // empty order and is refused below along with other words.
            const std::string order = colon == std::string::npos ? "asc" : key.substr(colon + 1);
            // Without a colon the length is npos, which keeps the whole text.
            key = key.substr(0, colon);
            bool known = false;
            for (const char* name : ATLAS_SORT_KEYS) known = known || key == name;
            if (!known || (order != "asc" && order != "desc")) {
                *options = refuse(*options, "invalid sort key " + quote(value) +
                                                ": use class, period, preperiod or population, with :desc for the "
                                                "largest first");
                return false;
            }
            options->sort_by = key;
            options->sort_descending = order == "desc";
            return true;
        }
        case KEY_LABEL_SIZE: {
            uint64_t number = 0;
            if (const Refusal r = read_whole_number(value, ATLAS_SMALLEST_LABEL, ATLAS_LARGEST_LABEL, &number)) {
                *options = refuse(*options, "invalid label size " + quote(value) + ": " + r.detail + " pixels");
                return false;
            }
            options->label_pixels = static_cast<int32_t>(number);
            return true;
        }
        case KEY_ATLAS_GENERATION:
            if (std::strcmp(value, "cycle") == 0 || std::strcmp(value, "last") == 0) {
                // The comparison above leaves only cycle and last, so the first letter is enough
                // to tell them apart.
                options->atlas_when = *value == 'c' ? RenderOptions::AtlasWhen::CycleStart
                                                    : RenderOptions::AtlasWhen::LastReached;
                return true;
            }
            // The engine's reason is dropped, because the value may have been meant as a word and
            // the message has to list all three choices.
            if (read_generations(value, &options->atlas_generation)) {
                *options = refuse(*options, "invalid atlas generation " + quote(value) +
                                                ": use cycle, last or a number of generations");
                return false;
            }
            // Set even though a number is the plain case, so that a count typed after an earlier
            // cycle or last takes their place.
            options->atlas_when = RenderOptions::AtlasWhen::Count;
            return true;
        case KEY_PLOT_SIZE: {
            const std::string reason = read_figure_size(value, &options->plot_size);
            if (!reason.empty()) {
                *options = refuse(*options, "invalid plot size " + quote(value) + ": " + reason);
                return false;
            }
            return true;
        }
        case 'v':
            options->verbose = true;
            return true;
        case 'q':
            options->quiet = true;
            return true;
        case KEY_PROGRESS:
            options->progress = true;
            return true;
        case 'h':
            // Returning false ends the parsing at once, so whatever follows --help or --version is
            // neither read nor checked. error stays empty, and the caller prints the text that the
            // show flag names.
            options->proceed = false;
            options->show_usage = true;
            return false;
        case KEY_VERSION:
            options->proceed = false;
            options->show_version = true;
            return false;
        default:
            return true;  // every key of the table is handled above
    }
}

// How many long names start with the typed prefix ("--na" of "--name=value").
int long_names_matching(const char* word) {
    // word has to begin with "--", which the step of two characters skips. The name ends at '='
    // or, without one, at the end of the word. --pl=x leaves pl, which fits plot and plot-size and
    // so counts 2; a count above 1 is reported as ambiguous.
    std::string prefix = word + 2;
    prefix = prefix.substr(0, prefix.find('='));
    int count = 0;
    for (const OptionRow& row : OPTION_TABLE)
        if (std::strncmp(row.name, prefix.c_str(), prefix.size()) == 0) ++count;
    return count;
}

// The message for what getopt_long refused, in glibc's words but quoting what was typed. getopt_long
// prints nothing itself (opterr is 0), so the tests and the messages stay in one place.
std::string option_problem(int result, int argc, char** argv) {
    if (result == ':') {
        // A value is missing only when the option is the last word.
        const char* word = argv[argc - 1];
        // A long option is quoted as typed. For short ones the word may hold several letters, as
        // in -ms, so optopt names the one whose value is missing.
        if (std::strncmp(word, "--", 2) == 0) return "option " + quote(word) + " requires an argument";
        return "option requires an argument -- " + quote_letter(optopt);
    }
    // optopt sorts the cases: 0 for a long name that is unknown or ambiguous, a key of the table
    // for a long option given a value it does not take, and otherwise a short letter that no row
    // has.
    const OptionRow* row = find_option(optopt);
    if (optopt == 0 || row != nullptr) {
        // A long option: not known, ambiguous, or given a value it does not take. glibc has moved
        // optind past it.
        const char* word = argv[optind - 1];
        // The full name from the table is shown even when an abbreviation was typed, so --verb=1
        // is answered with --verbose.
        if (row != nullptr) return "option '--" + std::string(row->name) + "' doesn't allow an argument";
        if (long_names_matching(word) > 1) return "option " + quote(word) + " is ambiguous";
        return "unrecognized option " + quote(word);
    }
    return "invalid option -- " + quote_letter(optopt);
}

}  // namespace

std::string render_usage_text() {
    std::string text =
        "usage: vexilant-render [OPTION]...\n"
        "Grows a rule of the symmetric block-sum automaton from the single centre cell\n"
        "(or a random fill, or a pattern) and writes the picture as a BMP or PNG file, or\n"
        "the cells as a Golly RLE pattern. It also makes an atlas of many rules (--atlas),\n"
        "a sheet of successive generations (--sheet) and an animated GIF of the growth.\n"
        "\n";
    for (const OptionRow& row : OPTION_TABLE) {
        // Both beginnings are six characters wide, so the long names line up whether or not the
        // option has a short letter.
        std::string line = row.key < 128 ? std::string("  -") + static_cast<char>(row.key) + ", " : "      ";
        line += "--" + std::string(row.name);
        if (row.value != nullptr) line += "=" + std::string(row.value);
        // A name too long for the column puts its help on the line under it.
        if (line.size() >= 28) line += "\n";
        // "  -g, --generations=COUNT" has 25 characters and is padded to 28. "
        // --atlas-generation=WHEN" has 29, so it got a newline and now takes 28 spaces after it.
        // With the space added before the help, every text starts after 29 characters.
        line.resize(line.back() == '\n' ? line.size() + 28 : 28, ' ');
        // A help text of two lines goes on under the first, at the same column.
        std::string help = row.help;
        // The 29 spaces go in right after the newline and fill at + 1 to at + 29, so the search
        // resumes at at + 30, the first character of the continued text.
        for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 30))
            help.insert(at + 1, 29, ' ');
        text += line + " " + help + "\n";
    }
    text +=
        "\n"
        "Short options may be strung together (-mi) and take their value joined or apart\n"
        "(-s255, -s 255); long ones take it after = or apart (--size=255, --size 255).\n"
        "Exit status: 0 if all went well, 1 on any error.\n";
    return text;
}

RenderOptions parse_render_options(int argc, char** argv) {
    RenderOptions options;
    std::string short_options = ":";  // report a missing value as ':' instead of '?'
    std::vector<option> long_options;
    for (const OptionRow& row : OPTION_TABLE) {
        // A row with a short letter enters both tables under the same key, so -s and --size arrive
        // at the same case of apply_option. The colon after a letter tells getopt_long that it
        // takes a value.
        if (row.key < 128) {
            short_options += static_cast<char>(row.key);
            if (row.value != nullptr) short_options += ':';
        }
        // With a null flag pointer getopt_long returns the row's key itself, for long options as
        // for letters.
        long_options.push_back(
            {row.name, row.value != nullptr ? required_argument : no_argument, nullptr, row.key});
    }
    // getopt_long finds the end of the table by this all-zero entry.
    long_options.push_back({nullptr, 0, nullptr, 0});

    optind = 0;  // glibc: start over, so the options can be read more than once in a process
    opterr = 0;
    int result;
    // Starts all false and is indexed by key - KEY_VERSION. It holds only the options without a
    // letter, and refuse_combination reads it through the same base.
    bool long_only_given[KEY_END - KEY_VERSION] = {};
    while ((result = getopt_long(argc, argv, short_options.c_str(), long_options.data(), nullptr)) != -1) {
        if (result == '?' || result == ':') return refuse(options, option_problem(result, argc, argv));
        // apply_option has already put the refusal, or the request for help or version, into
        // options, so they are returned as they are.
        if (!apply_option(result, optarg, &options)) return options;
        if (result >= KEY_VERSION && result < KEY_END) long_only_given[result - KEY_VERSION] = true;
    }
    // getopt_long moves operands behind the options or stops at the first one, so in either case
    // optind is below argc when any is left. Only the first is named.
    if (optind < argc) return refuse(options, "extra operand " + quote(argv[optind]));
    // This waits for the end of the loop because the two options may come in either order.
    if (options.random_start && !options.pattern_path.empty())
        return refuse(options, "--seed and --pattern each give the start: choose one");
    // -m and the rule's m together: mirror mode is on when either asks for it.
    if (options.mirror) options.rule.mirror = true;
    const MirrorChoice mirror = options.mirror ? MirrorChoice::On : MirrorChoice::Unset;
    // Without --rules the list is the whole family for the chosen mirror mode. It is filled
    // whether or not an atlas or census was asked for.
    if (options.rule_list.empty()) {
        options.rules = rule_family(options.mirror);
    } else if (const Refusal r = read_rule_list(options.rule_list, mirror, &options.rules)) {
        if (r.fault == Fault::Empty)
            return refuse(options, "--rules " + quote(options.rule_list.c_str()) + " has an empty item");
        return refuse(options, "--rules: invalid item " + quote(r.value.c_str()) + ": " + r.detail);
    }
    // This comes before refuse_combination because it may set generations_given, and
    // decide_output_forms below does so because it settles options.form. Moving either behind that
    // check would let it judge values that are not final.
    const std::string when_problem =
        decide_atlas_generation(&options, long_only_given[KEY_ATLAS_GENERATION - KEY_VERSION]);
    if (!when_problem.empty()) return refuse(options, when_problem);
    const std::string form_problem = decide_output_forms(&options);
    if (!form_problem.empty()) return refuse(options, form_problem);
    const std::string conflict = refuse_combination(options, long_only_given, KEY_VERSION);
    if (!conflict.empty()) return refuse(options, conflict);
    // The atlas size has to be set before the default generations, which are half the grid size:
    // with the atlas default of 63 cells that gives 31. The test of size_given keeps a typed -s.
    if (options.atlas && !options.size_given) options.grid_size = ATLAS_DEFAULT_GRID;
    // A pattern is taken as it is; the centre cell and a random fill grow as in the viewer.
    if (!options.generations_given) options.generations = options.pattern_path.empty() ? options.grid_size / 2 : 0;
    return options;
}

// A -j of 0 or none at all leaves the count to the engine. No place for a warning is passed here;
// render_main.cpp asks for that text itself before the picture starts.
int render_job_count(const RenderOptions& options) {
    return options.jobs > 0 ? options.jobs : default_thread_count();
}
