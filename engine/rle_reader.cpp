// Golly RLE reading: "#" lines, the header, and the run-length body, with errors that name the line.
// SPDX-License-Identifier: MIT
#include "rle_reader.h"

#include <cstdio>
#include <cstring>

namespace vexilant {

namespace {

constexpr int64_t MAX_COUNT = 2147483647;

std::string at_line(int line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A whole decimal number, optionally negative, of at most 18 digits.
bool read_integer(const std::string& text, int64_t* value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size() || text.size() - i > 18) return false;
    int64_t number = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        number = number * 10 + (text[i] - '0');
    }
    *value = negative ? -number : number;
    return true;
}

// "#CXRLE Pos=-63,-63 Gen=12": only Pos matters here.
bool read_cxrle(const std::string& line, int number, RleHeader* header, std::string* error) {
    size_t at = line.find("Pos=");
    if (at == std::string::npos) return true;
    std::string value = line.substr(at + 4);
    value = value.substr(0, value.find_first_of(" \t\r"));
    const size_t comma = value.find(',');
    if (comma == std::string::npos || !read_integer(value.substr(0, comma), &header->position_x) ||
        !read_integer(value.substr(comma + 1), &header->position_y)) {
        *error = at_line(number, "the position '" + value + "' of the #CXRLE line is not two numbers x,y");
        return false;
    }
    header->has_position = true;
    return true;
}

bool read_header_line(const std::string& line, int number, RleHeader* header, std::string* error) {
    bool have_x = false, have_y = false;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(',', start);
        // The rule is the last field and may itself hold a comma (":P127,127").
        std::string field = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t equals = field.find('=');
        const std::string key = trimmed(field.substr(0, equals));
        if (key == "rule" && equals != std::string::npos) {
            header->rule = trimmed(line.substr(start + equals + 1));
            break;
        }
        if (equals == std::string::npos || (key != "x" && key != "y")) {
            *error = at_line(number,
                             "the header '" + trimmed(line) + "' is not of the form x = W, y = H, rule = R");
            return false;
        }
        int64_t value = 0;
        if (!read_integer(trimmed(field.substr(equals + 1)), &value) || value < 0) {
            *error = at_line(number, "the pattern's " + key + " = '" + trimmed(field.substr(equals + 1)) +
                                         "' is not a size");
            return false;
        }
        (key == "x" ? header->width : header->height) = value;
        (key == "x" ? have_x : have_y) = true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (!have_x || !have_y) {
        *error = at_line(number, "the header '" + trimmed(line) + "' does not give both x and y");
        return false;
    }
    return true;
}

bool is_multi_state_letter(char c) { return c == '.' || (c >= 'A' && c <= 'X') || (c >= 'p' && c <= 'y'); }

std::string shown(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte > 32 && byte < 127) return std::string("'") + c + "'";
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    return std::string("'") + hex + "'";
}

}  // namespace

bool read_rle_header(const std::string& text, RleHeader* header, std::string* error) {
    *header = RleHeader();
    size_t start = 0;
    for (int number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.rfind("#CXRLE", 0) == 0) {
            if (!read_cxrle(line, number, header, error)) return false;
            continue;
        }
        if (line[0] == '#' || trimmed(line).empty()) continue;
        if (!read_header_line(line, number, header, error)) return false;
        header->body_start = start > text.size() ? text.size() : start;
        header->body_line = number + 1;
        return true;
    }
    *error = "no header line 'x = W, y = H, rule = R': this is not an RLE pattern";
    return false;
}

bool scan_rle_body(const std::string& text, const RleHeader& header, LiveRunVisitor visit, void* context,
                   std::string* error) {
    int64_t x = 0, y = 0, count = 0;
    bool counting = false;
    int line = header.body_line;
    for (size_t i = header.body_start; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            count = count * 10 + (c - '0');
            counting = true;
            if (count > MAX_COUNT) {
                *error = at_line(line, "a count above 2147483647");
                return false;
            }
            continue;
        }
        if (c == '\n') ++line;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (counting && count == 0) {
            *error = at_line(line, "a count of 0");
            return false;
        }
        const int64_t times = counting ? count : 1;
        counting = false;
        count = 0;
        switch (c) {
            case 'b':
                x += times;
                break;
            case 'o':
                visit(x, y, times, context);
                x += times;
                break;
            case '$':
                y += times;
                x = 0;
                break;
            case '!':
                return true;
            default:
                if (is_multi_state_letter(c)) {
                    *error = at_line(line, "the multi-state letter " + shown(c) +
                                               ": only two-state patterns (b and o) can be read");
                } else {
                    *error = at_line(line, "the character " + shown(c) + " has no meaning in a pattern");
                }
                return false;
        }
    }
    *error = at_line(line, counting ? "a count with nothing after it, and no '!' at the end"
                                    : "the pattern has no '!' at its end (is the file cut short?)");
    return false;
}

}  // namespace vexilant
