// The progress line on stderr: shown on a terminal for runs expected to last over a second.
// SPDX-License-Identifier: MIT
#include "render/progress.h"

#include <unistd.h>

namespace {

// Keeps a single terminal line up to date while a long run counts upwards. Begin resets the state
// and starts the clock, update is called with the count so far and mostly returns on one
// comparison, and end erases what was shown. The state lives in the caller's Progress, so begin
// must come first.
double seconds_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

bool progress_wanted(bool quiet, int fd) { return !quiet && isatty(fd) == 1; }

std::string progress_line(int64_t done, int64_t total, double seconds, const char* unit, const char* units) {
    // Zero time or zero progress gives a rate of 0, and then 0 seconds left instead of a division
    // by zero.
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    const double left = rate > 0 ? static_cast<double>(total - done) / rate : 0.0;
    char line[160];
    std::snprintf(line, sizeof line, "%s %lld of %lld, %.1f %s/s, %.1f s left", unit,
                  static_cast<long long>(done), static_cast<long long>(total), rate, units, left);
    return line;
}

void progress_begin(Progress* progress, FILE* out, int64_t total) {
    *progress = Progress();
    progress->out = out;
    progress->total = total;
    progress->start = progress->last_check = progress->last_shown = std::chrono::steady_clock::now();
}

void progress_update(Progress* progress, int64_t done) {
    if (progress->out == nullptr || done < progress->next_check) return;
    // Quick calls double the stride: checks fall at 1, 3, 7, 15 and so on until they lie 10 ms
    // apart.
    const auto now = std::chrono::steady_clock::now();
    // Looks at the clock about every 10 ms however fast a generation is.
    if (seconds_between(progress->last_check, now) < 0.01 && progress->stride < (int64_t{1} << 20))
        progress->stride *= 2;
    progress->next_check = done + progress->stride;
    progress->last_check = now;
    const double elapsed = seconds_between(progress->start, now);
    if (elapsed < 0.25 || done >= progress->total) return;
    // With 100 of 1000 done in 0.5 s, 5 s are expected. done is at least 1 here, as next_check
    // starts at 1.
    const double expected = elapsed * static_cast<double>(progress->total) / static_cast<double>(done);
    if (expected <= 1.0) return;
    if (progress->shown && seconds_between(progress->last_shown, now) < 0.1) return;
    // Returns to the line's start and clears leftovers of a longer text; with no newline, the
    // flush makes it appear.
    std::fprintf(progress->out, "\rvexilant-render: %s\033[K",
                 progress_line(done, progress->total, elapsed, progress->unit, progress->units).c_str());
    std::fflush(progress->out);
    progress->shown = true;
    progress->last_shown = now;
}

void progress_end(Progress* progress) {
    if (progress->out != nullptr && progress->shown) {
        std::fputs("\r\033[K", progress->out);
        std::fflush(progress->out);
    }
    progress->shown = false;
}
