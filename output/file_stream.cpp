// The file writer for contents made in pieces: streams written as the pieces come, regular files
// through a temporary file renamed at the end, in-place writes through a spool copied in at the end.
// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "output/file_write.h"
#include "output/file_write_ways.h"

using namespace file_write_ways;

namespace {

// Pieces are gathered up to this size before they are written: libpng and giflib hand over a few
// kilobytes at a time.
constexpr size_t GATHERED_BYTES = size_t{1} << 20;

enum class Way {
    STREAM,   // standard output, a FIFO, device or socket: the bytes go straight in
    REPLACE,  // a temporary file beside the target, renamed over it
    SPOOL,    // an unnamed spool, copied into the target in place
};

}  // namespace

struct FileWriter::State {
    std::string path;
    PipeSignalIgnored pipe_signal;
    std::unique_ptr<TerminationHandled> handled;  // while a regular file or a new name is written
    Way way = Way::STREAM;
    Target target;
    int fd = -1;              // STREAM: where the bytes go; SPOOL: the spool
    bool close_fd = false;    // false for standard output
    Replacement replacement;  // REPLACE: its fd takes the bytes
    int target_fd = -1;       // SPOOL: the target, open for writing
    uint64_t size = 0;        // bytes handed over so far
    int error_number = 0;     // the first failure
    std::unique_ptr<uint8_t[]> gathered;
    size_t gathered_size = 0;

    int sink() const { return way == Way::REPLACE ? replacement.fd : fd; }
};

namespace {

using State = FileWriter::State;

// 0 or the errno.
int start_spool(State* s, int target_fd) {
    s->way = Way::SPOOL;
    s->target_fd = target_fd;
    return make_spool(folder_of(s->target.path), &s->fd);
}

// Decides what the name is and makes what the bytes go into; 0 or the errno.
int start(State* s) {
    if (s->path == "-") {
        s->fd = STDOUT_FILENO;
        return 0;
    }
    if (s->path.empty()) return ENOENT;
    if (const int failed = find_target(s->path, &s->target)) return failed;
    const Target& target = s->target;
    if (target.exists && S_ISDIR(target.status.st_mode)) return EISDIR;
    if (target.exists && !S_ISREG(target.status.st_mode)) {
        s->close_fd = true;
        return open_node(target, &s->fd);
    }
    s->handled = std::make_unique<TerminationHandled>();
    if (target.exists) {
        // Refused exactly as opening it for writing is refused: no permission, a read-only file
        // system, a running program.
        const int fd = open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return errno;
        if (written_in_place(target)) return start_spool(s, fd);
        close(fd);
    }
    int error_number = 0;
    const RenameResult begun = begin_replacement(target, false, &s->replacement, &error_number);
    if (begun == RENAMED) {
        s->way = Way::REPLACE;
        return 0;
    }
    if (begun == RENAME_FAILED) return error_number;
    const int fd = open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    return start_spool(s, fd);
}

void flush(State* s) {
    if (s->gathered_size == 0) return;
    if (s->error_number == 0)
        s->error_number = write_bytes_to(s->sink(), s->gathered.get(), s->gathered_size);
    s->gathered_size = 0;
}

// Everything written: the file made whole at its name; 0 or the errno.
int finish(State* s) {
    switch (s->way) {
        case Way::STREAM:
            if (s->close_fd && close(s->fd) != 0) return errno;
            s->close_fd = false;
            return 0;
        case Way::SPOOL: {
            const Content spooled = {nullptr, 0, s->fd, s->size};
            const int target_fd = s->target_fd;
            s->target_fd = -1;  // write_in_place closes it
            return write_in_place(target_fd, spooled);
        }
        case Way::REPLACE:
            break;
    }
    int error_number = 0;
    const RenameResult result = finish_replacement(s->target, &s->replacement, &error_number);
    if (result == RENAMED) return 0;
    const Content written = {nullptr, 0, s->replacement.fd, s->size};
    if (result == RENAME_NOT_POSSIBLE) {
        const int fd = open(s->target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        return fd < 0 ? errno : write_in_place(fd, written);
    }
    // The name was taken meanwhile (as what it is now), or the unnamed file cannot be named here
    // (through a named one): the bytes go again from the file that holds them.
    if (error_number == EEXIST || error_number == EOPNOTSUPP) return write_content_to(s->path, written);
    return error_number;
}

void release(State* s) {
    end_replacement(&s->replacement);
    if (s->close_fd && s->fd >= 0) close(s->fd);
    if (s->way == Way::SPOOL && s->fd >= 0) close(s->fd);
    if (s->target_fd >= 0) close(s->target_fd);
    s->fd = -1;
    s->target_fd = -1;
    s->handled.reset();
}

}  // namespace

FileWriter::FileWriter() = default;

FileWriter::~FileWriter() { abandon(); }

bool FileWriter::open(const std::string& path, std::string* error) {
    abandon();
    state_ = std::make_unique<State>();
    state_->path = path;
    const int failed = start(state_.get());
    if (failed != 0) {
        abandon();
        if (error) *error = failure(path, reason_of(failed));
        return false;
    }
    state_->gathered.reset(new (std::nothrow) uint8_t[GATHERED_BYTES]);
    return true;
}

bool FileWriter::write(const void* data, size_t size) {
    State* s = state_.get();
    if (s == nullptr || s->error_number != 0) return false;
    s->size += size;
    if (s->gathered != nullptr && size < GATHERED_BYTES) {
        if (s->gathered_size + size > GATHERED_BYTES) flush(s);
        std::memcpy(s->gathered.get() + s->gathered_size, data, size);
        s->gathered_size += size;
    } else {
        flush(s);
        if (s->error_number == 0)
            s->error_number = write_bytes_to(s->sink(), static_cast<const uint8_t*>(data), size);
    }
    return s->error_number == 0;
}

bool FileWriter::failed() const { return state_ != nullptr && state_->error_number != 0; }

bool FileWriter::commit(std::string* error) {
    State* s = state_.get();
    if (s == nullptr) {
        if (error) *error = "Cannot write: no file is open";
        return false;
    }
    flush(s);
    const int failed = s->error_number != 0 ? s->error_number : finish(s);
    const std::string path = s->path;
    abandon();
    if (failed != 0) {
        if (error) *error = failure(path, reason_of(failed));
        return false;
    }
    return true;
}

void FileWriter::abandon() {
    if (state_ == nullptr) return;
    release(state_.get());
    state_.reset();
}

bool write_file_as_made(const std::string& path, const FileMaker& make, std::string* error) {
    FileWriter out;
    if (!out.open(path, error)) return false;
    std::string reason;
    if (!make(&out, &reason) && !out.failed()) {
        out.abandon();
        if (error) *error = failure(path, reason.c_str());
        return false;
    }
    return out.commit(error);  // a write that failed says why here
}
