// Reading plaintext, Life 1.05 and Life 1.06 patterns line by line.
// SPDX-License-Identifier: MIT
#include "life_text_reader.h"

#include <algorithm>

#include "quoted_text.h"
#include "text_lines.h"

namespace vexilant {

namespace {

// Coordinates are kept well inside 64 bits, so box arithmetic cannot overflow.
constexpr int64_t LARGEST_COORDINATE = 1000000000000000000;

// "x y" (blanks around and between, an optional sign each); false for anything else.
bool read_cell_line(const std::string& line, int64_t* x, int64_t* y) {
    size_t i = 0;
    int64_t values[2];
    for (int64_t& value : values) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        bool negative = false;
        if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
        const size_t digits = i;
        value = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
            const int digit = line[i++] - '0';
            // Checked before the step: a twentieth digit would overflow int64_t itself.
            if (value > (LARGEST_COORDINATE - digit) / 10) return false;
            value = value * 10 + digit;
        }
        if (i == digits) return false;
        if (negative) value = -value;
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    *x = values[0];
    *y = values[1];
    return i == line.size();
}

// One pass over the lines, giving each live cell to visit (null: only checked).
bool scan(const std::string& text, const PatternFile& file, LiveRunVisitor visit, void* context,
          std::string* error) {
    TextLines lines(text);
    std::string line;
    int64_t x0 = 0, y = 0;
    bool first = true;
    // Golly reads a plaintext file that starts with a "!" line as .cells (O live, . dead, any other
    // character taking no column) and one without as bare text (. and blanks dead, all else live).
    const bool headed = !text.empty() && text[0] == '!';
    while (lines.next(&line)) {
        const bool header = first && file.format != PatternFormat::Plaintext;
        first = false;
        if (header) continue;  // "#Life 1.05", "#Life 1.06"
        if (file.format == PatternFormat::Plaintext) {
            if (!line.empty() && line[0] == '!') continue;
        } else if (!line.empty() && line[0] == '#') {
            // A bare "#P" goes on where the cells are (at the start, 0 0), as Golly reads it.
            const bool bare = line.find_first_not_of(" \t", 2) == std::string::npos;
            if (file.format == PatternFormat::Life105 && line.rfind("#P", 0) == 0 && !bare) {
                int64_t px = 0, py = 0;
                if (!read_cell_line(line.substr(2), &px, &py)) {
                    *error = at_line(lines.number, "the block start " + quote_text(line, QUOTED_FILE_TEXT) +
                                                       " is not #P x y");
                    return false;
                }
                x0 = px;
                y = py;
            }
            continue;
        }
        if (file.format == PatternFormat::Life106) {
            if (line.find_first_not_of(" \t") == std::string::npos) continue;
            int64_t cx = 0, cy = 0;
            if (!read_cell_line(line, &cx, &cy)) {
                *error = at_line(lines.number, quote_text(line, QUOTED_FILE_TEXT) +
                                                   " is not a cell x y of two whole numbers");
                return false;
            }
            if (visit) visit(cx, cy, 1, context);
            continue;
        }
        int64_t x = x0;
        for (char c : line) {
            bool live = false, dead = false;
            if (file.format == PatternFormat::Life105) {
                live = c == '*', dead = c == '.';
            } else if (headed) {
                live = c == 'O', dead = c == '.';
            } else {
                dead = c == '.' || c == ' ' || c == '\t';
                live = !dead;
            }
            if (live && visit) visit(x, y, 1, context);
            if (live || dead) ++x;
        }
        ++y;
        if (y > LARGEST_COORDINATE) {
            *error = at_line(lines.number, "the pattern is too tall");
            return false;
        }
    }
    return true;
}

struct Box {
    bool any = false;
    int64_t left = 0, top = 0, right = 0, bottom = 0;
};

void widen(int64_t x, int64_t y, int64_t length, void* context) {
    Box& box = *static_cast<Box*>(context);
    const int64_t last = x + length - 1;
    if (!box.any) {
        box = {true, x, y, last, y};
        return;
    }
    box.left = std::min(box.left, x);
    box.right = std::max(box.right, last);
    box.top = std::min(box.top, y);
    box.bottom = std::max(box.bottom, y);
}

}  // namespace

bool read_life_text_file(const std::string& text, PatternFile* file, std::string* error) {
    const PatternFormat format = file->format;
    *file = PatternFile();
    file->format = format;
    // Golly reads Life 1.05 and 1.06 with one reader, so either names its rule by "#R" or "#N".
    if (format != PatternFormat::Plaintext) {
        TextLines lines(text);
        std::string line;
        while (lines.next(&line)) {
            if (line.rfind("#N", 0) == 0) file->rule = "B3/S23";
            if (line.rfind("#R", 0) == 0) file->rule = first_word(line.substr(2));
        }
    }
    Box box;
    if (!scan(text, *file, widen, &box, error)) return false;
    if (box.any) {
        file->box_x = box.left;
        file->box_y = box.top;
        file->box_width = box.right - box.left + 1;
        file->box_height = box.bottom - box.top + 1;
    }
    return true;
}

bool scan_life_text(const std::string& text, const PatternFile& file, LiveRunVisitor visit, void* context,
                    std::string* error) {
    return scan(text, file, visit, context, error);
}

}  // namespace vexilant
