// The help box of H, F1 and the command line's unknown option letters.
// SPDX-License-Identifier: MIT
#include "control/help_box.h"

#include <unistd.h>

#include <cstdio>

#include "control/help_text.h"
#include "platform/platform.h"

void show_help() {
    if (isatty(STDOUT_FILENO)) {
        std::fputs(help_text, stdout);
        std::fflush(stdout);
    }
    // The text is laid out in columns: it needs a fixed-pitch font.
    platform_message_box(nullptr, help_text, help_caption, true);
}

int show_command_line_help(int exit_code) {
    if (!platform_init()) {
        // platform_init has said why on stderr; the help still reaches the user.
        std::fputs(help_text, exit_code == 0 ? stdout : stderr);
        return exit_code;
    }
    show_help();
    platform_shutdown();
    return exit_code;
}
