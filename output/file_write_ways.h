// The file writer's own parts, shared by the write of a whole file (file_write.cpp) and the write
// of one made in pieces (file_stream.cpp): what a name is, the ways of writing to it, and the
// handling of the terminating signals meanwhile. Nothing outside those two files uses them.
// SPDX-License-Identifier: MIT
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "output/file_write.h"

namespace file_write_ways {

// "Cannot write <name>: <reason>", "-" named as standard output.
std::string failure(const std::string& path, const char* reason);
// The reason of an errno, or of NO_FIFO_READER.
const char* reason_of(int error_number);

// What open_node gives for a FIFO with no reader when opening does not wait; not an errno.
constexpr int NO_FIFO_READER = -1;
bool fifo_open_waits();

// The bytes of a file: the caller's chunks, or the first `size` bytes of a file they were written
// into (read back where they are needed again, or out of order).
struct Content {
    const WriteChunk* chunks = nullptr;
    int count = 0;
    int fd = -1;
    uint64_t size = 0;
};
uint64_t content_size(const Content& content);
// All of it to fd from its current offset, going on after short writes and interruptions; 0 or the
// errno.
int write_content(int fd, const Content& content);
// Every byte of data to fd; 0 or the errno.
int write_bytes_to(int fd, const uint8_t* data, size_t size);

// ---- The terminating signals ----

// The writer's handler in place for the lifetime of a write of a regular file.
class TerminationHandled {
  public:
    TerminationHandled();
    ~TerminationHandled();
    TerminationHandled(const TerminationHandled&) = delete;
    TerminationHandled& operator=(const TerminationHandled&) = delete;
};

// SIGPIPE ignored meanwhile: a reader that goes away is a reported EPIPE.
class PipeSignalIgnored {
  public:
    PipeSignalIgnored();
    ~PipeSignalIgnored();
    PipeSignalIgnored(const PipeSignalIgnored&) = delete;
    PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;

  private:
    struct sigaction earlier_ = {};
    bool changed_ = false;
};

// ---- What the name is ----

struct Target {
    std::string path;  // where the bytes go: the name itself, or the end of its chain of links
    bool exists = false;
    bool in_place = false;  // the file's own name is unknown (a deleted file behind /proc/self/fd)
    struct stat status = {};
};

// 0 or the errno.
int find_target(const std::string& path, Target* target);
std::string folder_of(const std::string& path);
// Whether an existing regular file is written in place rather than replaced: a rename would give
// the other names of a hard-linked file the old contents, and a name that does not resolve cannot
// be renamed over.
bool written_in_place(const Target& target);

// ---- The ways of writing ----

// A FIFO, device or socket opened (connected) for writing, as the shell's ">" opens it; 0 or the
// errno (NO_FIFO_READER).
int open_node(const Target& target, int* fd);

// Into the existing regular file fd (open for writing), which it closes; 0 or the errno.
int write_in_place(int fd, const Content& content);

enum RenameResult { RENAMED, RENAME_FAILED, RENAME_NOT_POSSIBLE };

// The new contents' file beside the target, renamed over it once complete.
struct Replacement {
    int fd = -1;            // open for reading and writing
    bool named = false;     // a named temporary file (temp_name) rather than an unnamed one
    std::string pattern;    // the temporary names: ".NAME.XXXXXX" beside the target
    std::unique_lock<std::mutex> one_name;  // held while a named temporary file exists
};

// Makes the replacement's file: RENAMED when it is ready for the contents, RENAME_NOT_POSSIBLE when
// the target is to be written in place instead (nothing left behind), RENAME_FAILED with
// *error_number. Unnamed where the file system makes unnamed files, unless `named`.
RenameResult begin_replacement(const Target& target, bool named, Replacement* replacement, int* error_number);
// Once the contents are in: the old file's attributes, the data synced, the name given. RENAMED;
// RENAME_NOT_POSSIBLE: to be written in place, the contents still in the replacement's file;
// RENAME_FAILED with *error_number: EOPNOTSUPP when an unnamed file cannot be named here (no
// /proc): a named one may still be used; EEXIST when the target was missing and its name has been
// taken meanwhile.
RenameResult finish_replacement(const Target& target, Replacement* replacement, int* error_number);
// Closes the replacement's file; a named one not renamed is removed.
void end_replacement(Replacement* replacement);

// The whole contents written to path as what it is now (file_write.h's rules, for a name that may
// have changed meanwhile); 0 or the errno.
int write_content_to(const std::string& path, const Content& content);

// An unnamed file for contents to be written in place later: in folder when it can be made there,
// else in the temporary folder ($TMPDIR, /tmp), else in memory. 0 or the errno.
int make_spool(const std::string& folder, int* fd);

}  // namespace file_write_ways
