// Shared by the fuzz targets: reading the input as a stream of choices, the picture's symmetry check,
// a scratch folder of their own.
// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/cell_picture.h"

using namespace vexilant;

// Takes bytes from the front of the input; past its end every byte is 0.
struct FuzzBytes {
    const uint8_t* data;
    size_t size;
    uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    uint32_t u32() { return byte() | byte() << 8 | byte() << 16 | static_cast<uint32_t>(byte()) << 24; }
    // A value in [low, high].
    int32_t in_range(int32_t low, int32_t high) {
        return low + static_cast<int32_t>(u32() % static_cast<uint32_t>(high - low + 1));
    }
};

// Whether the N x N picture (bottom-up rows of image_stride(N) bytes) has the eight symmetries of
// the square about its centre: the mirror in x and in the diagonal generate them all.
inline bool picture_is_symmetric(const uint8_t* bits, int32_t n) {
    const int32_t stride = image_stride(n);
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            const uint8_t cell = bits[y * stride + x];
            if (cell != bits[y * stride + (n - 1 - x)] || cell != bits[x * stride + y]) return false;
        }
    }
    return true;
}

// The fuzz target's scratch folder, empty until make_fuzz_scratch_folder.
inline std::string fuzz_scratch_folder;
inline void (*fuzz_before_removal)() = nullptr;

// Makes a new folder vexilant-fuzz-NAME-XXXXXX in the temporary folder and removes it, with what
// it holds, when the process ends (after before_removal, which may make its contents removable).
inline const std::string& make_fuzz_scratch_folder(const char* name, void (*before_removal)() = nullptr) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string("vexilant-fuzz-") + name + "-XXXXXX"))
            .string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    fuzz_scratch_folder = pattern;
    fuzz_before_removal = before_removal;
    std::atexit([] {
        if (fuzz_before_removal != nullptr) fuzz_before_removal();
        std::error_code ignored;
        std::filesystem::remove_all(fuzz_scratch_folder, ignored);
    });
    return fuzz_scratch_folder;
}

// Standard output into a file of the scratch folder (the program's chatter, not the fuzzer's
// report, which goes to stderr); empty_fuzz_stdout before each input keeps that file small. Run
// with -close_fd_mask=1, libFuzzer puts its own sink behind standard output instead, which is left
// as it is.
inline void send_stdout_to_fuzz_scratch() {
    if (std::freopen((fuzz_scratch_folder + "/stdout").c_str(), "w", stdout) == nullptr) std::abort();
}
inline void empty_fuzz_stdout() {
    std::fflush(stdout);
    struct stat status;
    if (fstat(fileno(stdout), &status) != 0 || !S_ISREG(status.st_mode)) return;
    if (ftruncate(fileno(stdout), 0) != 0) std::abort();
    std::rewind(stdout);
}
