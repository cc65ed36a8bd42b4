// Text from outside (an option value, a line of a file) quoted for a message: in single quotes,
// bytes that would not print shown as \xNN, and a long text cut short.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

namespace vexilant {

// 'text' with control bytes, DEL, the C1 controls (U+0080 to U+009F, which some terminals obey as
// ESC sequences) and bytes that are not part of valid UTF-8 written as \xNN, so a message never
// carries raw bytes to the terminal. A text of more than limit bytes keeps its
// first limit bytes (never a UTF-8 character cut in two) and ends with "..." inside the quotes.
std::string quote_text(const std::string& text, size_t limit = std::string::npos);

// A file's name for a message: the name itself when every byte of it shows as itself, else
// quote_text of the whole name, so that a newline or an escape sequence in a name never reaches
// the terminal, and the quotes tell an escaped name from a plain one.
std::string shown_name(const std::string& name);

// The limit for text quoted from a pattern file: enough to recognise the line.
constexpr size_t QUOTED_FILE_TEXT = 40;

}  // namespace vexilant
