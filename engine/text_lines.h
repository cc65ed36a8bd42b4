// Lines of a text file as Golly splits them: ended by "\n", "\r\n" or a lone "\r".
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

namespace vexilant {

struct TextLines {
    const std::string& text;
    size_t at = 0;       // the start of the next line
    int number = 0;      // the number of the line last read, from 1
    bool ended = false;  // the line last read has its line end (else it ran to the end of the text)

    explicit TextLines(const std::string& t, size_t start = 0, int first = 1)
        : text(t), at(start), number(first - 1) {}

    // The next line without its end; false at the end of the text.
    bool next(std::string* line) {
        if (at >= text.size()) return false;
        size_t end = at;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        line->assign(text, at, end - at);
        ended = end < text.size();
        at = end;
        if (at < text.size() && text[at] == '\r') ++at;
        if (at < text.size() && text[at] == '\n' && (at == end || text[end] == '\r')) ++at;
        ++number;
        return true;
    }
};

// A message about a line of the file: "line 12: what".
inline std::string at_line(int line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

// The first word of text after any leading blanks: the rule of a "#R B3/S23" line, as Golly reads it.
inline std::string first_word(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return "";
    return text.substr(start, text.find_first_of(" \t", start) - start);
}

}  // namespace vexilant
