// Tests of the memory estimate, the room the machine gives under RLIMIT_AS, and the refusal's words.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/memory_need.h"

using namespace vexilant;

namespace {

constexpr int64_t MIB = int64_t{1} << 20;

// VmSize of this process in bytes, from /proc/self/status.
int64_t address_space_in_use() {
    FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    long long kilobytes = -1;
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmSize: %lld", &kilobytes) == 1) break;
    if (status != nullptr) std::fclose(status);
    return kilobytes * 1024;
}

}  // namespace

TEST(MemoryNeed, LargestGridNeedsTheViewersCanvasBackingStoreAndPictureButNoRendererPicture) {
    // 32767^2 cells: 4 bytes each for the canvas and the backing store, 1 for the picture.
    const int64_t cells = int64_t{32767} * 32767;
    const int64_t need = viewer_memory_need(32767, 0);
    EXPECT_GT(need, 9 * cells);
    EXPECT_LT(need, 10 * cells);
    // In fullscreen the backing store is the screen's, not the grid's.
    EXPECT_LT(viewer_memory_need(32767, 1920 * 1080), need - 3 * cells);
    // The renderer has no window and writes its pictures a band of rows at a time: its grids'
    // buffers, a bit a stored cell (two buffers of about cells / 64 bytes a grid), no N x N picture.
    EXPECT_LT(renderer_memory_need(32767), cells / 12);
    EXPECT_LT(renderer_memory_need(32767, 1 + CYCLE_SEARCH_GRIDS), cells / 5);
    EXPECT_GT(renderer_memory_need(32767, 2), renderer_memory_need(32767) + cells / 33);
}

TEST(MemoryNeed, RefusalNamesTheSizeTheNeedAndTheRoom) {
    EXPECT_EQ(refuse_memory_need(255, 100 * MIB, -1), "") << "unknown room: no refusal";
    EXPECT_EQ(refuse_memory_need(255, 100 * MIB, 100 * MIB), "");
    EXPECT_EQ(refuse_memory_need(32767, int64_t{10} << 30, 1536 * MIB),
              "The grid size 32767 needs about 10.0 GiB of memory, but only 1.5 GiB is available.");
    EXPECT_EQ(refuse_memory_need(4095, 300 * MIB, 200 * MIB),
              "The grid size 4095 needs about 300 MiB of memory, but only 200 MiB is available.");
}

// In a child, so the limit stays there: with RLIMIT_AS at what is in use plus 64 MiB, the room
// reported is at most those 64 MiB (and not far below: little is mapped between the two reads).
TEST(MemoryNeed, AvailableIsBoundedByTheAddressSpaceLimit) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int64_t in_use = address_space_in_use();
        if (in_use <= 0) std::_Exit(2);
        struct rlimit limit = {static_cast<rlim_t>(in_use + 64 * MIB),
                               static_cast<rlim_t>(in_use + 64 * MIB)};
        if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
        const int64_t room = memory_available();
        std::_Exit(room <= 64 * MIB && room >= 32 * MIB ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no VmSize, 3: setrlimit refused, 1: room out of bounds";
}
