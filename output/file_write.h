// The one file writer every output of both programs goes through, whatever the name is.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One piece of a file's contents; pieces are written in order, so large pixel rows need no copy.
struct WriteChunk {
    const uint8_t* data;
    size_t size;
};

// Writes the chunks to path, deciding by what the name is when the write starts, after following
// symbolic links, as the shell's ">" would treat it but never leaving a damaged file:
//   "-"                                      standard output (the program prints nothing else there)
//   missing, or a link leading nowhere       created (at the link's target) through a temporary file,
//                                            with the mode and ACL open(..., 0666) would give it
//   regular file, one link, writable folder  temporary file beside it renamed over it; the old mode
//                                            and, as root, owner and group are kept
//   regular file with hard links, or in a    written in place: opened, truncated, written, synced;
//   folder that cannot be written            a failure part way is reported
//   FIFO, character or block device, socket  opened and written into; never unlinked or replaced
//   directory, or a file this user may not   refused, nothing changed
//   open for writing
// A signal that ends the program during the write (SIGTERM, SIGINT, SIGHUP), whichever thread
// takes it, removes the temporary file first; during an in-place write it is acted on once the
// file is whole. A name that appears while it is created is written again as what it has become.
// On failure returns false and sets *error to "Cannot write <path>: <reason>". Any thread may
// write, several at once.
bool write_file_chunks(const std::string& path, const WriteChunk* chunks, int count, std::string* error);

// Whether writing to a FIFO waits until a program opens it for reading (true, the default, as the
// shell does), or fails at once with "no program is reading from the FIFO" (false: for a program
// that must never hang on a target, the viewer).
void set_fifo_open_waits(bool waits);

// write_file_chunks of one piece: the whole of bytes.
bool write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// The mode a file gets from open(..., 0666) under the process umask, read without changing it.
unsigned created_file_mode();

// A file written in pieces as they are made (a picture a band of rows at a time, an animation a
// frame at a time), so that its bytes are never all in memory, with what write_file_chunks
// promises. The name is decided on by open, as write_file_chunks decides: standard output and a
// FIFO, device or socket are opened then and get the pieces as they come; a missing name or a
// regular file gets them in a temporary file beside it, which commit renames over it; a file
// written in place (hard links, a folder that cannot be written) gets them in an unnamed spool file
// (beside it, else in the temporary folder), which commit copies in, so that the old file stays
// whole until the new one is complete and has room. The terminating signals are handled from open
// to commit as for write_file_chunks: before commit they end the program with the target as it was
// and no temporary name left. A name that another program makes before commit is written as what
// it has become. A writer is used by one thread at a time, and a thread keeps one writer open at a
// time (writers of different threads may be open at once).
class FileWriter {
  public:
    FileWriter();
    ~FileWriter();  // an open write not committed is abandoned
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Starts the file at path. False, with *error "Cannot write <path>: <reason>", when the name is
    // refused (a directory, a file this user may not write, a FIFO no program reads while opening
    // does not wait); nothing is changed then.
    bool open(const std::string& path, std::string* error);
    // Appends the bytes (small pieces are gathered into large writes). False once a write has
    // failed (a full disk, a reader that went away): nothing more is written, and commit says why.
    bool write(const void* data, size_t size);
    // Whether a write has failed: the file can then only be given up, and commit says why.
    bool failed() const;
    // Ends the file: the target whole with every byte written, true. False, with *error as open
    // gives it, when any write or the finish failed: the target is then as it was (a regular file
    // or a missing name), or holds what a stream had received.
    bool commit(std::string* error);
    // Ends the write without finishing the file: the target stays as it was (what a stream has
    // received stays received) and no temporary file is left.
    void abandon();

    struct State;

  private:
    std::unique_ptr<State> state_;
};

// The file at path made by make through a FileWriter (open, then make's writes, then commit), for
// an encoder that hands its bytes over as it makes them. False, with *error "Cannot write <path>:
// <reason>", when the name is refused, a write fails (the writer's reason), or make gives up on a
// reason of its own (the one it puts in *reason): the target is then left as it was.
using FileMaker = std::function<bool(FileWriter* out, std::string* reason)>;
bool write_file_as_made(const std::string& path, const FileMaker& make, std::string* error);
