// How the renderer reports a failure: one line on standard error, and exit code 1.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <string>

// Prints "vexilant-render: MESSAGE" on stderr; returns the exit code 1.
inline int render_failure(const std::string& message) {
    std::fprintf(stderr, "vexilant-render: %s\n", message.c_str());
    return 1;
}
