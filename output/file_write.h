// The one file writer every output of both programs goes through, whatever the name is.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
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
