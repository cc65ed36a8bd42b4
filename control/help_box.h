// The help box of H, F1 and the command line's unknown option letters.
// SPDX-License-Identifier: MIT
#pragma once

// The help text in a fixed-pitch message box with no owner, returning when it is closed; also on
// standard output when that is a terminal, so a shell user sees it.
void show_help();

// The help for an option letter outside the table at start-up; returns exit_code. Where no
// window system can be reached the text goes to standard output (exit code 0) or standard error.
int show_command_line_help(int exit_code);
