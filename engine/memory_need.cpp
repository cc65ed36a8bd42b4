// The memory estimate of a grid size against /proc/meminfo and RLIMIT_AS, before anything is allocated.
// SPDX-License-Identifier: MIT
#include "memory_need.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

#include "cell_picture.h"
#include "octant_store.h"
#include "packed_store.h"

namespace vexilant {

namespace {

// Room for what every run maps besides the grid's buffers: the C library's per-thread heaps, the
// renderer's bands of picture rows (a few MiB), its encoders' state and the pieces of a file, and
// in the viewer the window system's libraries and fonts, and what the toolkit maps later without a
// way to fail gracefully: a file dialog's icons, model and threads, and the shared-memory segments
// of its windows' pictures (which Qt then cannot paint, leaving a dialog that never answers).
constexpr int64_t RENDERER_BASE_BYTES = int64_t{32} << 20;
constexpr int64_t VIEWER_BASE_BYTES = int64_t{192} << 20;

// The value in kB of the line starting with key ("MemAvailable:") in a /proc file, in bytes; -1
// when the file or the line is missing.
int64_t proc_value_bytes(const char* file, const char* key) {
    FILE* in = std::fopen(file, "re");
    if (in == nullptr) return -1;
    char line[256];
    int64_t bytes = -1;
    const size_t key_length = std::strlen(key);
    while (std::fgets(line, sizeof line, in) != nullptr) {
        long long kilobytes = 0;
        if (std::strncmp(line, key, key_length) == 0 &&
            std::sscanf(line + key_length, "%lld", &kilobytes) == 1) {
            bytes = static_cast<int64_t>(kilobytes) * 1024;
            break;
        }
    }
    std::fclose(in);
    return bytes;
}

// The viewer's grid keeps a byte a cell, the renderer's a bit.
int64_t octant_pair_bytes(int32_t grid_size) {
    return 2 * static_cast<int64_t>(octant_buffer_size(grid_size));
}

int64_t packed_pair_bytes(int32_t grid_size) { return 2 * packed_buffer_bytes(grid_size); }

// "1.5 GiB" or "320 MiB".
void format_bytes(char* out, size_t size, int64_t bytes) {
    const double mib = static_cast<double>(bytes) / (1 << 20);
    if (mib >= 1024)
        std::snprintf(out, size, "%.1f GiB", mib / 1024);
    else
        std::snprintf(out, size, "%.0f MiB", mib < 1 ? 1.0 : mib);
}

}  // namespace

int64_t memory_available() {
    int64_t available = proc_value_bytes("/proc/meminfo", "MemAvailable:");
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        int64_t in_use = proc_value_bytes("/proc/self/status", "VmSize:");
        int64_t room = static_cast<int64_t>(limit.rlim_cur) - (in_use > 0 ? in_use : 0);
        if (room < 0) room = 0;
        if (available < 0 || room < available) available = room;
    }
    return available;
}

int64_t viewer_memory_need(int32_t grid_size, int64_t screen_pixels) {
    const int64_t cells = static_cast<int64_t>(grid_size) * grid_size;
    const int64_t backing_pixels = screen_pixels > 0 ? screen_pixels : cells;
    return VIEWER_BASE_BYTES + octant_pair_bytes(grid_size) + image_bytes(grid_size, grid_size) + 4 * cells +
           4 * backing_pixels;
}

int64_t renderer_memory_need(int32_t grid_size, int32_t grids) {
    // No room is counted for the worker threads' stacks: a thread the system cannot start leaves
    // its share to the threads that did (engine/worker_pool.h).
    return RENDERER_BASE_BYTES + grids * packed_pair_bytes(grid_size);
}

std::string refuse_memory_need(int32_t grid_size, int64_t need, int64_t available) {
    if (available < 0 || need <= available) return {};
    char reason[200];
    char need_text[32], available_text[32];
    format_bytes(need_text, sizeof need_text, need);
    format_bytes(available_text, sizeof available_text, available);
    std::snprintf(reason, sizeof reason,
                  "The grid size %d needs about %s of memory, but only %s is available.",
                  static_cast<int>(grid_size), need_text, available_text);
    return reason;
}

}  // namespace vexilant
