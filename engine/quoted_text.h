// Text from outside (an option value, a line of a file) quoted for a message: in single quotes,
// bytes that would not print shown as \xNN, and a long text cut short.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

namespace vexilant {

// 'text' with control bytes, DEL and bytes that are not part of valid UTF-8 written as \xNN, so
// a message never carries raw bytes to the terminal. A text of more than limit bytes keeps its
// first limit bytes (never a UTF-8 character cut in two) and ends with "..." inside the quotes.
std::string quote_text(const std::string& text, size_t limit = std::string::npos);

// The limit for text quoted from a pattern file: enough to recognise the line.
constexpr size_t QUOTED_FILE_TEXT = 40;

}  // namespace vexilant
