// What a child process has written so far, for tests that interrupt it in the middle of a write.
// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

// Bytes the process has handed to write() so far (/proc/PID/io), -1 when unknown (it has ended).
inline long long bytes_written_by(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return -1;
}

// Waits until the process has written `bytes` more than when called, has ended, or 20 s passed.
inline void wait_until_written(pid_t pid, long long bytes) {
    const long long start = bytes_written_by(pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (long long now = start; start >= 0 && now >= 0 && now < start + bytes; now = bytes_written_by(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::yield();
    }
}
