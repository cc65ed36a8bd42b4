// Tests of the renderer's progress display: when it is wanted, its line, and silence on short runs.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "render/progress.h"

namespace {

// Checks when progress is shown, how its line reads and what a whole run prints. A pseudo-terminal
// and a pipe give both answers however the tests are started. The run goes through begin, update
// and end into a memory stream.
TEST(Progress, WantedOnlyOnATerminalAndNotWhenQuiet) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    EXPECT_TRUE(progress_wanted(false, terminal));
    EXPECT_FALSE(progress_wanted(true, terminal));
    EXPECT_FALSE(progress_wanted(false, pipe_ends[1]));
    for (int fd : {terminal, master, pipe_ends[0], pipe_ends[1]}) close(fd);
}

TEST(Progress, LineGivesGenerationRateAndTimeLeft) {
    // 250 generations in 2.0 s make 125.0 a second; the 750 left need 750 / 125 = 6.0 s.
    EXPECT_EQ(progress_line(250, 1000, 2.0), "generation 250 of 1000, 125.0 generations/s, 6.0 s left");
    // Zero time and a zero rate must still give numbers, not a division by zero.
    EXPECT_EQ(progress_line(0, 10, 0.0), "generation 0 of 10, 0.0 generations/s, 0.0 s left");
}

TEST(Progress, AShortRunShowsNothing) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    Progress progress;
    progress_begin(&progress, out, 1000);
    for (int64_t g = 1; g <= 1000; ++g) progress_update(&progress, g);
    progress_end(&progress);
    std::fclose(out);
    // The stream sets text and size when flushed or closed, so they are read after fclose.
    EXPECT_EQ(std::string(text, size), "");
    free(text);
}

}  // namespace
