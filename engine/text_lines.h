// Lines of a text file as Golly splits them: ended by "\n", "\r\n" or a lone "\r".
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

namespace vexilant {

struct TextLines {
    const std::string& text;
    size_t at = 0;  // the start of the next line
    int number = 0;  // the number of the line last read, from 1

    explicit TextLines(const std::string& t, size_t start = 0, int first = 1)
        : text(t), at(start), number(first - 1) {}

    // The next line without its end; false at the end of the text.
    bool next(std::string* line) {
        if (at >= text.size()) return false;
        size_t end = at;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        line->assign(text, at, end - at);
        at = end;
        if (at < text.size() && text[at] == '\r') ++at;
        if (at < text.size() && text[at] == '\n' && (at == end || text[end] == '\r')) ++at;
        ++number;
        return true;
    }
};

}  // namespace vexilant
