// The progress line on stderr: shown on a terminal for runs expected to last over a second.
// SPDX-License-Identifier: MIT
#include "render/progress.h"

#include <unistd.h>

namespace {

// Measures a run's speed and shows how far it has got, on one redrawn terminal line or as separate
// lines in a log. progress_begin resets the caller's Progress and starts the clock;
// progress_update then passes each count through gates of stride, elapsed time and expected total
// before progress_line words the text; progress_end wipes the terminal line. Since progress_begin
// overwrites the whole struct, unit, units and note have to be set after it.
double seconds_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

bool progress_wanted(bool quiet, int fd, bool forced) { return forced || (!quiet && isatty(fd) == 1); }

std::string progress_line(int64_t done, int64_t total, double seconds, const char* unit, const char* units) {
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    const double left = rate > 0 ? static_cast<double>(total - done) / rate : 0.0;
    char line[200];
    // A far target's time left (10^18 generations) in a readable form rather than twenty digits.
    std::snprintf(
        line, sizeof line,
        left < 1e6 ? "%s %lld of %lld, %.1f %s/s, %.1f s left" : "%s %lld of %lld, %.1f %s/s, %.3g s left",
        unit, static_cast<long long>(done), static_cast<long long>(total), rate, units, left);
    return line;
}

void progress_begin(Progress* progress, FILE* out, int64_t total) {
    *progress = Progress();
    progress->out = out;
    progress->total = total;
    progress->in_place = out != nullptr && isatty(fileno(out)) == 1;
    progress->start = progress->last_check = progress->last_shown = std::chrono::steady_clock::now();
}

void progress_update(Progress* progress, int64_t done) {
    if (progress->out == nullptr || done < progress->next_check) return;
    const auto now = std::chrono::steady_clock::now();
    // Looks at the clock about every 10 ms however fast a generation is.
    if (seconds_between(progress->last_check, now) < 0.01 && progress->stride < (int64_t{1} << 20))
        progress->stride *= 2;
    progress->next_check = done + progress->stride;
    progress->last_check = now;
    const double elapsed = seconds_between(progress->start, now);
    if (elapsed < 0.25 || done >= progress->total) return;
    // done is at least 1 here, as next_check starts at 1 and grows. With 50 of 1000 done in 0.5 s
    // the run is expected to take 10 s and is shown; with 500 done it is 1 s and stays silent.
    const double expected = elapsed * static_cast<double>(progress->total) / static_cast<double>(done);
    if (expected <= 1.0) return;
    const double since = seconds_between(progress->shown ? progress->last_shown : progress->start, now);
    // On a terminal the first line comes at once and later ones 0.1 s apart; elsewhere the first
    // waits 1 s and later ones 5 s.
    if (since < (progress->in_place ? (progress->shown ? 0.1 : 0.0) : (progress->shown ? 5.0 : 1.0))) return;
    const std::string line = progress_line(done, progress->total, elapsed, progress->unit, progress->units) +
                             (progress->note != nullptr ? std::string("; ") + progress->note : std::string());
    // The erase after the text removes what a longer earlier line left behind.
    if (progress->in_place)
        std::fprintf(progress->out, "\rvexilant-render: %s\033[K", line.c_str());
    else
        std::fprintf(progress->out, "vexilant-render: %s\n", line.c_str());
    std::fflush(progress->out);
    progress->shown = true;
    progress->last_shown = now;
}

void progress_end(Progress* progress) {
    if (progress->out != nullptr && progress->shown && progress->in_place) {
        std::fputs("\r\033[K", progress->out);
        std::fflush(progress->out);
    }
    progress->shown = false;
}
