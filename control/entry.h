// The program's entry: start-up in its fixed order, the message loop, and the release after it.
// SPDX-License-Identifier: MIT
#pragma once

// Reads the options from argv, makes the grid, the picture and the window, runs the message loop
// and returns its exit code: 0 normally; the help's code for an unknown option letter; 1, with
// the reason in a message box and on standard error, when the grid or window cannot be made.
int vexilant_main(int argc, char** argv);
