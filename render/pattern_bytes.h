// The bytes of a pattern file or of standard input, inflated when they are gzip-compressed.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What the text read so far says of the whole (see PatternHeadCheck).
enum class HeadVerdict { More, Settled, Refused };

// Asked of the text read so far while more comes, so that a long text already refused by its start
// is not read to its end; Refused with *error the message.
using PatternHeadCheck = std::function<HeadVerdict(const std::string& text, std::string* error)>;

// Reads path ("-": standard input) into *text. Bytes starting with gzip's magic (1f 8b) are
// decompressed, whatever the name. More than limit bytes of text, or a NUL byte (no pattern text
// has one: a stream such as /dev/zero ends there), is refused before the rest is read, as is a text
// that head (when given) refuses: it is asked once 64 KiB have come and again each time the text
// has doubled, until it gives Settled (a shorter text is read whole before anything is looked at). False with
// *error a sentence naming the file
// ("standard input" for -).
bool read_pattern_bytes(const std::string& path, int64_t limit, std::string* text, std::string* error,
                        const PatternHeadCheck& head = nullptr);
