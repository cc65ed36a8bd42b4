// The batch renderer's option reading, with the viewer's value readers and letter grouping.
#include "render/render_options.h"

#include <cstdio>

#include "control/command_line.h"
#include "core/app_state.h"
#include "core/octant_store.h"

const char* const render_usage_text =
    "usage: vexilant-render [-s size] [-r rule] [-m] [-0 color] [-1 color] [-i] [-g generations]"
    " [-o file]\n"
    "                       [-x seed] [-v]\n"
    "\n"
    "Grows a rule from the single centre cell and writes the picture as a BMP file,\n"
    "or as a PNG file when the name ends in .png.\n"
    "\n"
    "  -s size        : cells across, made odd (default 127)\n"
    "  -r rule        : digits of the block sums that give a live cell, m for mirror (default 12359)\n"
    "  -m             : mirror mode\n"
    "  -0 color       : dead cells, #rrggbb or #rgb or decimal or 0xrrggbb (default 0)\n"
    "  -1 color       : live cells (default #fff)\n"
    "  -i             : swap colors 0 and 1\n"
    "  -g generations : generations to grow (default size / 2)\n"
    "  -o file        : the file to write: BMP, or PNG for a name ending in .png (default out.bmp)\n"
    "  -x seed        : start from a random symmetric fill made from seed instead of the centre cell\n"
    "  -v             : print generations, seconds and generations per second to stderr\n"
    "  -h             : this help\n";

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

RenderOptions refuse(RenderOptions options, const std::string& error, bool show_usage) {
    options.proceed = false;
    options.exit_code = 1;
    options.show_usage = show_usage;
    options.error = "vexilant-render: " + error;
    return options;
}

// The letter as the user typed it, or its byte value when it would not print.
std::string letter_text(char letter) {
    unsigned char byte = static_cast<unsigned char>(letter);
    if (byte > 32 && byte < 127) return std::string(1, letter);
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    return hex;
}

}  // namespace

RenderOptions parse_render_options(const char* text) {
    RenderOptions options;
    bool generations_given = false;
    const char* p = text;

    for (;;) {
        while (is_blank(*p)) ++p;
        if (*p == '\0') break;
        if (*p != '-') {
            // The viewer ignores such words; a batch run names what it did not understand.
            const char* word = p;
            while (*p != '\0' && !is_blank(*p)) ++p;
            return refuse(options, "unexpected argument \"" + std::string(word, p) + "\"", true);
        }
        ++p;
        if (*p == '\0') break;
        if (is_blank(*p)) continue;  // a lone "-"

        for (;;) {
            char letter = *p++;
            if (read_picture_option(letter, &p)) {
                if (*p == '\0' || is_blank(*p)) break;
                continue;
            }
            switch (letter) {
                case 'g': {
                    int32_t count = read_integer_value(&p);
                    if (count < 0) {
                        return refuse(
                            options, "the number of generations cannot be negative: " + std::to_string(count),
                            false);
                    }
                    options.generations = count;
                    generations_given = true;
                    break;
                }
                case 'o':
                    options.output_path = read_token_string(&p);
                    if (options.output_path.empty()) return refuse(options, "-o needs a file name", false);
                    break;
                case 'x':
                    options.random_start = true;
                    options.random_seed = static_cast<uint32_t>(read_integer_value(&p));
                    break;
                case 'v':
                    options.verbose = true;
                    break;
                case 'h':
                    options.proceed = false;
                    options.exit_code = 0;
                    options.show_usage = true;
                    return options;
                default:
                    return refuse(options, "unknown option -" + letter_text(letter), true);
            }
            if (*p == '\0' || is_blank(*p)) break;
        }
    }

    if (const char* reason = refuse_grid_size(app.opt_grid_size)) return refuse(options, reason, false);
    if (!generations_given) options.generations = app.opt_grid_size / 2;
    return options;
}
