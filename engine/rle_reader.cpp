// Golly RLE reading: "#" lines, the header, and the run-length body, with errors that name the line.
// SPDX-License-Identifier: MIT
#include "rle_reader.h"

#include "quoted_text.h"
#include "text_lines.h"
#include "user_values.h"

namespace vexilant {

namespace {

constexpr int64_t MAX_COUNT = 2147483647;

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string quoted(const std::string& text) { return quote_text(text, QUOTED_FILE_TEXT); }

// A whole decimal number, optionally signed, of at most 18 digits.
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

// The value after "Key=" in a #CXRLE line, up to the next blank; "" when the key is not there.
std::string cxrle_value(const std::string& line, const char* key) {
    const size_t at = line.find(key);
    if (at == std::string::npos) return "";
    std::string value = line.substr(at + std::string(key).size());
    return value.substr(0, value.find_first_of(" \t"));
}

// "#CXRLE Pos=-63,-63 Gen=12".
bool read_cxrle(const std::string& line, int number, PatternFile* file, std::string* error) {
    const std::string position = cxrle_value(line, "Pos=");
    if (!position.empty()) {
        const size_t comma = position.find(',');
        if (comma == std::string::npos || !read_integer(position.substr(0, comma), &file->origin_x) ||
            !read_integer(position.substr(comma + 1), &file->origin_y)) {
            *error = at_line(
                number, "the position " + quoted(position) + " of the #CXRLE line is not two numbers x,y");
            return false;
        }
        file->has_position = true;
    }
    const std::string generation = cxrle_value(line, "Gen=");
    // A count as every count is read (a sign would be a typing slip here: Golly writes none).
    if (!generation.empty() &&
        (generation[0] == '+' || generation[0] == '-' || read_generations(generation, &file->generation))) {
        *error =
            at_line(number, "the generation " + quoted(generation) +
                                " of the #CXRLE line is not a count from 0 to " + std::to_string(UINT64_MAX));
        return false;
    }
    return true;
}

// The rule of a header or a "#r" line: up to the first blank, as Golly reads it, without a final
// comma; the grid suffix goes to file->grid.
bool read_rule(const std::string& value, int number, PatternFile* file, std::string* error) {
    std::string rule = first_word(value);
    if (!rule.empty() && rule.back() == ',') rule.pop_back();
    if (rule.empty()) {
        *error = at_line(number, "the rule is empty (Golly refuses an empty rule)");
        return false;
    }
    if (!split_grid_suffix(&rule, &file->grid, error)) {
        *error = at_line(number, *error);
        return false;
    }
    file->rule = rule;
    return true;
}

bool read_header_line(const std::string& line, int number, PatternFile* file, std::string* error) {
    bool have_x = false, have_y = false;
    size_t start = 0;
    int64_t size[2] = {0, 0};
    const std::string form = "the header " + quoted(trimmed(line)) + " ";
    while (start <= line.size()) {
        size_t end = line.find(',', start);
        // The rule is the last field and may itself hold a comma (":P127,127").
        std::string field = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t equals = field.find('=');
        const std::string key = trimmed(field.substr(0, equals));
        if (key == "rule" && equals != std::string::npos) {
            if (!read_rule(line.substr(start + equals + 1), number, file, error)) return false;
            break;
        }
        if (equals == std::string::npos || (key != "x" && key != "y")) {
            if (have_x && have_y) break;  // Golly passes over fields it does not know
            *error = at_line(number, form + "is not of the form x = W, y = H, rule = R");
            return false;
        }
        int64_t value = 0;
        const std::string text = trimmed(field.substr(equals + 1));
        if (!read_integer(text, &value) || value < 0) {
            *error = at_line(number, "the pattern's " + key + " = " + quoted(text) + " is not a size");
            return false;
        }
        size[key == "x" ? 0 : 1] = value;
        (key == "x" ? have_x : have_y) = true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (!have_x || !have_y) {
        *error = at_line(number, form + "does not give both x and y");
        return false;
    }
    file->box_width = size[0];
    file->box_height = size[1];
    return true;
}

bool is_multi_state_letter(char c) { return (c >= 'B' && c <= 'X') || (c >= 'p' && c <= 'y'); }

std::string shown(char c) { return quote_text(std::string(1, c)); }

// The body's one pass: visit is null when it is only checked.
bool scan_body(const std::string& text, const PatternFile& file, LiveRunVisitor visit, void* context,
               std::string* error) {
    int64_t x = 0, y = 0, count = 0;
    bool counting = false, line_start = true;
    int line = file.body_line;
    for (size_t i = file.body_start; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            // A lone \r ends a line as \n does; \r\n is one line end. A count goes on.
            if (c == '\n' || i + 1 >= text.size() || text[i + 1] != '\n') ++line;
            line_start = true;
            continue;
        }
        if (line_start && c == '#') {
            while (i + 1 < text.size() && text[i + 1] != '\n' && text[i + 1] != '\r') ++i;
            continue;
        }
        line_start = false;
        if (c >= '0' && c <= '9') {
            count = count * 10 + (c - '0');
            counting = true;
            if (count > MAX_COUNT) {
                *error = at_line(line, "a count above 2147483647");
                return false;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            counting = false;  // Golly drops a count a blank interrupts
            count = 0;
            continue;
        }
        const int64_t times = counting && count > 0 ? count : 1;
        counting = false;
        count = 0;
        switch (c) {
            case 'b':
            case '.':
                x += times;
                break;
            case 'o':
            case 'A':
                if (visit) visit(file.origin_x + x, file.origin_y + y, times, context);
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
    return true;  // Golly reads a pattern without its final '!' to the end of the text
}

}  // namespace

bool read_rle_head(const std::string& text, bool whole, PatternFile* file, bool* found, std::string* error) {
    *file = PatternFile();
    file->format = PatternFormat::Rle;
    *found = false;
    TextLines lines(text);
    std::string line;
    std::string hash_rule;  // an old "#r" line's rule, used when the header names none
    int hash_rule_line = 0;
    while (lines.next(&line)) {
        if (!whole && !lines.ended) return true;  // the line may go on
        if (line.rfind("#CXRLE", 0) == 0) {
            if (!read_cxrle(line, lines.number, file, error)) return false;
            continue;
        }
        if (line.rfind("#r", 0) == 0) {
            hash_rule = line.substr(2);
            hash_rule_line = lines.number;
            continue;
        }
        if (line.empty() || line[0] == '#' || trimmed(line).empty()) continue;
        if (!hash_rule.empty() && !read_rule(hash_rule, hash_rule_line, file, error)) return false;
        if (!read_header_line(line, lines.number, file, error)) return false;
        file->body_start = lines.at;
        file->body_line = lines.number + 1;
        // Without a position Golly puts the top-left cell at (0, 0).
        file->box_x = file->origin_x;
        file->box_y = file->origin_y;
        *found = true;
        return true;
    }
    if (!whole) return true;
    *error = "no header line 'x = W, y = H, rule = R': this is not an RLE pattern";
    return false;
}

bool read_rle_file(const std::string& text, PatternFile* file, std::string* error) {
    bool found = false;
    return read_rle_head(text, true, file, &found, error) && scan_body(text, *file, nullptr, nullptr, error);
}

bool scan_rle_body(const std::string& text, const PatternFile& file, LiveRunVisitor visit, void* context,
                   std::string* error) {
    return scan_body(text, file, visit, context, error);
}

}  // namespace vexilant
