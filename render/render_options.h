// The batch renderer's command line: one table of options read with getopt_long into one record.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cell_types.h"
#include "engine/octant_store.h"
#include "engine/user_values.h"
#include "output/output_forms.h"
#include "render/figure_style.h"

// Everything vexilant-render does, as its options set it. The grid, rule and colour options read
// as on the viewer's command line.
struct RenderOptions {
    bool proceed = true;                   // go on and render
    int exit_code = 0;                     // when not proceeding: 0 after --help / --version, 1 for errors
    bool show_usage = false;               // print the usage to stdout (--help, -h)
    bool show_version = false;             // print render_version_text to stdout (--version)
    std::string error;                     // when not empty, the message for stderr (lines end with "\n")
    uint64_t generations = 0;              // generations grown from the start, 0 .. 2^64 - 1
    bool generations_given = false;        // -g was given; else generations is size / 2
    std::string output_path = "out.bmp";   // the file written; "-" is standard output
    bool output_given = false;             // -o was given
    OutputForm form = OutputForm::Bmp;     // what is written there: its extension, else --format
    std::string format_word;               // --format as given, read with -o's name
    bool format_given = false;             // --format was given
    int32_t grid_size = vexilant::DEFAULT_GRID_SIZE;  // -s: N, odd (an even size becomes the next odd one)
    vexilant::RuleChoice rule = {0b1000101110, false};  // -r, with -m: 12359 unless given
    bool mirror = false;                   // -m
    vexilant::RgbValue color0 = 0x000000;  // -0: dead cells
    vexilant::RgbValue color1 = 0xFFFFFF;  // -1: live cells
    bool rule_given = false;               // -r was given (a pattern's own rule is then not used)
    bool random_start = false;             // -x: start from a random symmetric fill instead of the centre
    uint64_t random_seed = 0;              // the fill's seed: the same seed gives the same fill
    bool verbose = false;                  // -v: generations, seconds and rate on stderr
    bool quiet = false;                    // -q: no progress display and no warnings
    bool progress = false;                 // --progress: the display even when stderr is no terminal
    int jobs = 0;                          // -j: worker threads; 0 is the cores available to the process
    std::string pattern_path;              // --pattern: start from this RLE file instead of the centre
    bool symmetrize = false;               // --symmetrize: a pattern's eight images are joined
    bool size_given = false;               // -s was given (the atlas has its own default size)

    // Picture forms beyond the one still picture.
    bool atlas = false;        // --atlas: one thumbnail per rule of the family or of --rules
    std::string rule_list;     // --rules as given: rule texts and index ranges; empty is all 1024
    std::vector<vexilant::RuleChoice> rules;  // the atlas's and the census's rules, read from --rules
    int32_t columns = 32;      // --columns: thumbnails per atlas row
    int32_t sheet_across = 0;  // --sheet COLSxROWS: successive generations in tiles; 0 is no sheet
    int32_t sheet_down = 0;
    int32_t frames = 0;      // --frames: GIF frames; 0 is every --every-th generation up to -g
    int32_t every = 1;       // --every: generations per GIF frame
    int32_t delay_ms = 100;  // --delay: milliseconds per GIF frame
    int32_t scale = 1;       // --scale: pixels per cell across, in every form

    // The orbit: its cycle, its populations and a census of many orbits.
    uint64_t cycle_limit = 0;  // --cycle-limit: the cycle search's limit; 0 is default_cycle_limit(N)
    bool cycle = false;        // --cycle: print the orbit's preperiod and period, write no picture
    bool json = false;         // --json: --cycle prints one JSON object
    std::string stats_path;    // --stats: generation,population rows (.csv, .json; - is CSV on stdout)
    OutputForm stats_form = OutputForm::Csv;
    std::string plot_path;     // --plot: the population over the generations (.svg, .png, .pdf)
    OutputForm plot_form = OutputForm::Svg;
    FigureSize plot_size = FIGURE_SIZES[0];  // --plot-size: screen, column, page or WxH points
    bool census = false;       // --census: one row per rule, size and start, written to -o
    std::vector<int32_t> sizes;    // -s with several sizes (census only), each odd; empty for one
    std::vector<uint64_t> seeds;   // -x with several seeds (census only); empty for one
    bool labels = false;       // --labels: each atlas thumbnail's rule (and class) in type under it, a caption below
    int32_t label_pixels = 10;  // --label-size: the labels' and caption's type, pixels of the atlas
    std::string sort_by;       // --sort: "class", "period", "preperiod" or "population" orders the atlas by the census
    bool sort_descending = false;  // --sort KEY:desc
    // --atlas-generation: each thumbnail at -g (a count), at the first state of its cycle, or at
    // the last state its census reached (with --census, the first state of its cycle unless -g
    // or --atlas-generation says otherwise).
    enum class AtlasWhen : uint8_t { Count, CycleStart, LastReached } atlas_when = AtlasWhen::Count;
    uint64_t atlas_generation = 0;  // --atlas-generation as a count (atlas_when Count)
};

// options.cycle_limit, or default_cycle_limit (engine/orbit.h) of the grid size when it is 0.
uint64_t cycle_limit_of(const RenderOptions& options, int32_t grid_size);

// "vexilant-render 0.20\n": the program and the project version.
extern const char* const render_version_text;
// The line after a refused option, pointing at the usage.
extern const char* const render_try_help_text;

// The usage text shown by --help, lines ended by "\n".
std::string render_usage_text();

// Reads argv[1 .. argc-1] as given (GNU getopt_long: options and their values may be in one word
// or two, "--" ends the options, long names may be shortened while unambiguous). Any value that is
// not exactly a value of its option is refused with a message quoting what was typed. Without -g
// the count is grid_size / 2, the viewer's start-up growth. Prints nothing; argv is not changed
// in content but getopt_long may reorder its pointers.
RenderOptions parse_render_options(int argc, char** argv);

// The worker threads a run uses: options.jobs, or when it is 0 default_thread_count()
// (engine/worker_pool.h): VEXILANT_THREADS when it reads as -j does, else the cores available.
int render_job_count(const RenderOptions& options);
