// The process's start: hands the arguments to the program's entry and exits with its result.
// SPDX-License-Identifier: MIT
#include "control/entry.h"

int main(int argc, char** argv) { return vexilant_main(argc, argv); }
