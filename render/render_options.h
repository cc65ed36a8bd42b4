// The batch renderer's command line: one table of options read with getopt_long into one record.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

// Everything vexilant-render does, as its options set it. The grid, rule and colour options go to
// app (opt_grid_size, rule_text, opt_mirror, color0, color1), as on the viewer's command line.
struct RenderOptions {
    bool proceed = true;                  // go on and render
    int exit_code = 0;                    // when not proceeding: 0 after --help / --version, 1 for errors
    bool show_usage = false;              // print the usage to stdout (--help, -h)
    bool show_version = false;            // print render_version_text to stdout (--version)
    std::string error;                    // when not empty, the message for stderr (lines end with "\n")
    int32_t generations = 0;              // generations grown from the start, >= 0
    bool generations_given = false;       // -g was given; else generations is size / 2
    std::string output_path = "out.bmp";  // the file written; "-" is standard output
    bool rule_given = false;              // -r was given (a pattern's own rule is then not used)
    bool random_start = false;            // -x: start from a random symmetric fill instead of the centre
    uint64_t random_seed = 0;             // the fill's seed: the same seed gives the same fill
    bool verbose = false;                 // -v: generations, seconds and rate on stderr
    bool quiet = false;                   // -q: no progress display and no warnings
    int jobs = 0;                         // -j: worker threads; 0 is the cores available to the process
    std::string pattern_path;             // --pattern: start from this RLE file instead of the centre
    bool symmetrize = false;              // --symmetrize: a pattern's eight images are joined
    bool size_given = false;              // -s was given (the atlas has its own default size)

    // Picture forms beyond the one still picture.
    bool atlas = false;        // --atlas: one thumbnail per rule of the family or of --rules
    std::string rule_list;     // --rules: rule texts and index ranges; empty is all 1024
    int32_t columns = 32;      // --columns: thumbnails per atlas row
    int32_t sheet_across = 0;  // --sheet COLSxROWS: successive generations in tiles; 0 is no sheet
    int32_t sheet_down = 0;
    int32_t frames = 0;      // --frames: GIF frames; 0 is every --every-th generation up to -g
    int32_t every = 1;       // --every: generations per GIF frame
    int32_t delay_ms = 100;  // --delay: milliseconds per GIF frame
    int32_t scale = 1;       // --scale: pixels per cell across, in every form
};

// "vexilant-render 0.20\n": the program and the project version.
extern const char* const render_version_text;
// The line after a refused option, pointing at the usage.
extern const char* const render_try_help_text;

// The usage text shown by --help, lines ended by "\n".
std::string render_usage_text();

// Reads argv[1 .. argc-1] as given (GNU getopt_long: options and their values may be in one word
// or two, "--" ends the options, long names may be shortened while unambiguous). Any value that is
// not exactly a value of its option is refused with a message quoting what was typed. Without -g
// the count is opt_grid_size / 2, the viewer's start-up growth. Prints nothing; argv is not changed
// in content but getopt_long may reorder its pointers.
RenderOptions parse_render_options(int argc, char** argv);

// The worker threads a run uses: options.jobs, or when it is 0 the cores this process may run on.
int render_job_count(const RenderOptions& options);
