// The bytes of a pattern file or of standard input, inflated when they are gzip-compressed.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

// Reads path ("-": standard input) into *text. Bytes starting with gzip's magic (1f 8b) are
// decompressed, whatever the name. More than limit bytes of text, or a NUL byte (no pattern text
// has one: a stream such as /dev/zero ends there), is refused before the rest is read. False with
// *error a sentence naming the file ("standard input" for -).
bool read_pattern_bytes(const std::string& path, int64_t limit, std::string* text, std::string* error);
