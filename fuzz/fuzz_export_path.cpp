// libFuzzer target: the export path handling (split_export_path, the name tests) and the file
// writer over every kind of target, inside a scratch folder.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "export/image_export.h"
#include "fuzz/fuzz_support.h"
#include "output/file_write.h"
#include "output/output_forms.h"
#include "output/picture_file.h"
#include "tests/support/file_bytes.h"

namespace {

namespace fs = std::filesystem;

// The kinds of name the writer meets; each is made as scratch/row/target.
enum Kind { MISSING, REGULAR, HARD_LINK, LINK, DANGLING_LINK, FOLDER, FIFO, READ_ONLY_FOLDER, KIND_COUNT };

void check_split(const std::string& path) {
    std::string folder, name;
    split_export_path(path, &folder, &name);
    if (name.find('/') != std::string::npos) std::abort();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        if (name != path || folder.empty()) std::abort();
    } else {
        // The name is what follows the last slash; the folder is the path before it ("/" for
        // a name at the root).
        if (name != path.substr(slash + 1)) std::abort();
        const bool root = slash == 0 && folder == "/";
        if (!root && (folder.size() != slash || path.compare(0, slash, folder) != 0)) std::abort();
    }
    // The form a name asks for is about the extension of its last component only, in any case.
    OutputForm named = OutputForm::Bmp;
    const bool png = form_named_by(path, &named) == NamedForm::Known && named == OutputForm::Png;
    const std::string extension = path_extension(path);
    if (!extension.empty() && (extension.find('/') != std::string::npos || extension[0] != '.')) std::abort();
    if (png != (extension.size() == 4 && (extension[1] | 0x20) == 'p' && (extension[2] | 0x20) == 'n' &&
                (extension[3] | 0x20) == 'g'))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A case may leave the row folder unwritable; it is opened again before the folder goes.
    make_fuzz_scratch_folder("export", [] { chmod((fuzz_scratch_folder + "/row").c_str(), 0700); });
    return 0;
}

// The input: the kind, a name part, then the bytes to write.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes input = {data, size};
    const Kind kind = static_cast<Kind>(input.byte() % KIND_COUNT);
    const size_t name_length = input.byte() % 64;
    std::string typed;
    for (size_t i = 0; i < name_length && input.size > 0; ++i) typed += static_cast<char>(input.byte());
    check_split(typed);
    check_split(fuzz_scratch_folder + "/" + typed);
    const std::vector<uint8_t> bytes(input.data, input.data + (input.size < 8192 ? input.size : 8192));

    const fs::path row = fuzz_scratch_folder + "/row";
    chmod(row.c_str(), 0700);
    std::error_code ignored;
    fs::remove_all(row, ignored);
    fs::create_directory(row);
    const fs::path target = row / "target";
    int fifo_reader = -1;
    switch (kind) {
        case MISSING:
            break;
        case REGULAR:
        case READ_ONLY_FOLDER:
            write_file_chunks(target.string(), nullptr, 0, nullptr);
            break;
        case HARD_LINK:
            write_file_chunks(target.string(), nullptr, 0, nullptr);
            link(target.c_str(), (row / "other").c_str());
            break;
        case LINK:
            write_file_chunks((row / "real").string(), nullptr, 0, nullptr);
            symlink("real", target.c_str());
            break;
        case DANGLING_LINK:
            symlink("created", target.c_str());
            break;
        case FOLDER:
            fs::create_directory(target);
            break;
        case FIFO:
            // A reader that holds the FIFO open without blocking, with room for what is written.
            mkfifo(target.c_str(), 0600);
            fifo_reader = open(target.c_str(), O_RDONLY | O_NONBLOCK);
            fcntl(fifo_reader, F_SETPIPE_SZ, 1 << 16);
            break;
        case KIND_COUNT:
            break;
    }
    if (kind == READ_ONLY_FOLDER) chmod(row.c_str(), 0500);
    struct stat before = {};
    const bool existed = lstat(target.c_str(), &before) == 0;

    WriteChunk chunk = {bytes.data(), bytes.size()};
    std::string error;
    const bool written = write_file_chunks(target.string(), &chunk, 1, &error);
    if (written != error.empty()) std::abort();
    if (!written && error.rfind("Cannot write " + target.string() + ": ", 0) != 0) std::abort();
    // A folder is refused; the others take the bytes (root may write into the read-only folder).
    if (written == (kind == FOLDER)) std::abort();

    struct stat after = {};
    if (lstat(target.c_str(), &after) != 0) std::abort();
    if (kind != MISSING && kind != REGULAR && kind != READ_ONLY_FOLDER) {
        // The node itself stays: a link stays a link, a FIFO a FIFO, a hard link keeps its inode.
        if (!existed || after.st_ino != before.st_ino || after.st_mode != before.st_mode) std::abort();
    }
    if (kind == FIFO) {
        std::vector<uint8_t> got(bytes.size() + 1);
        const ssize_t count = read(fifo_reader, got.data(), got.size());
        if (static_cast<size_t>(count < 0 ? 0 : count) != bytes.size()) std::abort();
        got.resize(bytes.size());
        if (got != bytes) std::abort();
        close(fifo_reader);
    } else if (written) {
        const fs::path arrives = kind == LINK            ? row / "real"
                                 : kind == DANGLING_LINK ? row / "created"
                                                         : target;
        if (read_file(arrives.string()) != bytes) std::abort();
        if (kind == HARD_LINK && read_file((row / "other").string()) != bytes) std::abort();
    }
    // No temporary file is left beside the target.
    chmod(row.c_str(), 0700);
    for (const fs::directory_entry& entry : fs::directory_iterator(row))
        if (entry.path().filename().string()[0] == '.') std::abort();
    return 0;
}
