// The renderer's one-line progress display on a terminal: generation, rate and time left.
// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

// The display's state for one run; shown only once the run looks like taking over a second.
struct Progress {
    FILE* out = nullptr;  // null: no display
    int64_t total = 0;    // generations of the run
    std::chrono::steady_clock::time_point start, last_check, last_shown;
    int64_t next_check = 1;             // the clock is read only at these generations
    int64_t stride = 1;                 // generations between looks at the clock, grown while they are quick
    bool shown = false;                 // a line is on the terminal and must be cleared at the end
    const char* unit = "generation";    // what is counted, one and many: set after progress_begin
    const char* units = "generations";  // (an atlas counts rules, an animation frames)
    const char* note = nullptr;         // said after the line ("the cycle may end it sooner")
    bool in_place = true;               // a terminal: one line redrawn; else a line every few seconds
};

// True when a display belongs on fd: asked for (forced, as --progress asks), or not quiet and fd a
// terminal.
bool progress_wanted(bool quiet, int fd, bool forced = false);

// "generation 120 of 1000, 250.0 generations/s, 3.5 s left": the line's text, in other units when
// given ("rule 120 of 1024, ...").
std::string progress_line(int64_t done, int64_t total, double seconds, const char* unit = "generation",
                          const char* units = "generations");

// Starts the clock; out null turns the display off.
void progress_begin(Progress* progress, FILE* out, int64_t total);

// After generation `done`: now and then reads the clock, and from 0.25 s on, when the whole run
// is expected to take more than a second, redraws the line at most ten times a second (on a
// terminal) or writes a line every five seconds (elsewhere: a log, a pipe).
void progress_update(Progress* progress, int64_t done);

// Clears the line, if one was shown, so the terminal is as before.
void progress_end(Progress* progress);
