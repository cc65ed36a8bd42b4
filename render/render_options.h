// The batch renderer's options: the viewer's grid, rule and colour letters plus generations and file.
#pragma once

#include <cstdint>
#include <string>

// What vexilant-render does after its options were read.
struct RenderOptions {
    bool proceed = true;                  // go on and render
    int exit_code = 0;                    // when not proceeding: 0 after -h, 1 for any error
    bool show_usage = false;              // print render_usage_text: to stdout after -h, else stderr
    std::string error;                    // when not empty, one line for stderr (no newline)
    int32_t generations = 0;              // generations grown from the centre cell, >= 0
    std::string output_path = "out.bmp";  // the file written: PNG for a name ending in .png, else BMP
    bool random_start = false;            // -x: start from a random symmetric fill instead of the centre
    uint32_t random_seed = 0;             // the fill's seed: the same seed gives the same fill
    bool verbose = false;                 // -v: generations, seconds and rate on stderr
};

// The usage text, lines ended by "\n".
extern const char* const render_usage_text;

// Reads "[-s size] [-r rule] [-m] [-0 color] [-1 color] [-i] [-g generations] [-o file] [-x seed] [-v]"
// (letters
// strung as on the viewer's command line) into app.opt_grid_size, app.rule_text, app.opt_mirror,
// app.color0 and app.color1 and the returned generations and path. Without -g the count is
// opt_grid_size / 2, the viewer's start-up growth. Prints nothing.
RenderOptions parse_render_options(const char* text);
