// The renderer's options read from words as a shell would pass them, for tests.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "render/render_options.h"

// parse_render_options over "vexilant-render" followed by the words.
inline RenderOptions parse_render_words(std::vector<std::string> words) {
    words.insert(words.begin(), "vexilant-render");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return parse_render_options(static_cast<int>(words.size()), argv.data());
}

// The words of a line split at single spaces, for cases whose values hold none.
inline std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        if (end > start) words.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

inline RenderOptions parse_render_line(const std::string& line) {
    return parse_render_words(split_words(line));
}
