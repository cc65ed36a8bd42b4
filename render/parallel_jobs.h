// Running independent pieces of a batch job on several threads.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

// Calls work(worker, index) once for every index 0 .. count - 1, on min(jobs, count) threads
// (worker 0 .. threads - 1 names the calling thread's slot, for per-thread scratch memory). Indexes
// are handed out in increasing order as threads become free; work for different indexes must not
// write the same memory. Returns when every call has returned. jobs < 1 counts as 1.
void run_in_parallel(int32_t count, int32_t jobs,
                     const std::function<void(int32_t worker, int32_t index)>& work);
