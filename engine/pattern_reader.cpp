// Telling the pattern formats apart and handing the text to the reader of its format.
// SPDX-License-Identifier: MIT
#include "pattern_reader.h"

#include "life_text_reader.h"
#include "macrocell_reader.h"
#include "quoted_text.h"
#include "rle_reader.h"
#include "text_lines.h"

namespace vexilant {

// Sorts a pattern text by its opening lines and hands it to the reader for that format, in two
// stages. The reading stage detects the format, then fills a PatternFile with everything but the
// cells. The scanning stage trusts the format stored there instead of detecting again, so it needs
// the same text and a PatternFile that was read successfully. Nothing is kept between calls, so
// the cells can be scanned repeatedly with different visitor contexts, as placing a pattern does.
const char* pattern_format_name(PatternFormat format) {
    switch (format) {
        case PatternFormat::Rle:
            return "RLE";
        case PatternFormat::Plaintext:
            return "plaintext (.cells)";
        case PatternFormat::Life105:
            return "Life 1.05";
        case PatternFormat::Life106:
            return "Life 1.06";
        case PatternFormat::Macrocell:
            return "macrocell";
    }
    // Reached only by a value outside the enumerators, since each of them returns inside the
    // switch.
    return "RLE";
}

namespace {

const char* const READ_FORMATS =
    "the patterns read are RLE, plaintext (.cells), Life 1.05, Life 1.06 and two-state macrocell, "
    "gzip-compressed or not";

// Searching backwards from position 0 can match only at index 0, so a long text is not scanned
// through for the prefix.
bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// What a file that is no pattern read here looks like it is, or "" when it looks like nothing known.
std::string other_format(const std::string& text, const std::string& first_line) {
    if (starts_with(text, "\x89PNG")) return "a PNG picture";
    if (starts_with(text, "GIF8")) return "a GIF picture";
    if (starts_with(text, "BM")) return "a BMP picture";
    if (starts_with(text, "PK\x03\x04")) return "a zip archive";
    if (starts_with(text, "\x1f\x8b"))
        return "gzip-compressed data (decompressed only when read from a file)";
    if (starts_with(first_line, "@RULE")) return "a Golly rule file (@RULE), not a pattern";
    if (starts_with(first_line, "#MCell")) return "an MCell pattern";
    if (starts_with(first_line, "#Life")) return "a Life pattern of another version than 1.05 and 1.06";
    if (starts_with(first_line, "<?xml") || starts_with(first_line, "<")) return "XML or HTML";
    if (starts_with(first_line, "#!")) return "a script";
    return "";
}

// A plaintext row: dots, O's and stars only (a file of such lines needs no "!" line first).
bool is_cells_row(const std::string& line) {
    if (line.find_first_not_of(".Oo* \t") != std::string::npos) return false;
    // At least one cell character is required, so a blank line is no row: "..O" passes, while "
    // " fails here and "bo$" fails above.
    return line.find_first_of(".Oo*") != std::string::npos;
}

// The format, from the text's first lines. With whole false the text may go on: *known false
// when its lines so far do not tell the format yet.
bool detect(const std::string& text, bool whole, PatternFormat* format, bool* known, std::string* error) {
    *known = true;
    TextLines lines(text);
    std::string first, line;
    lines.next(&first);
    // Every prefix looked for is shorter than this.
    if (!whole && !lines.ended && first.size() < 16) return *known = false, true;
    if (starts_with(first, "#Life 1.05")) return *format = PatternFormat::Life105, true;
    if (starts_with(first, "#Life 1.06")) return *format = PatternFormat::Life106, true;
    if (starts_with(first, "[M2]")) return *format = PatternFormat::Macrocell, true;
    const std::string other = other_format(text, first);
    if (!other.empty()) {
        *error = "this is " + other + ", which is not read: " + READ_FORMATS;
        return false;
    }
    if (starts_with(first, "!") || is_cells_row(first)) return *format = PatternFormat::Plaintext, true;
    // RLE: "#" lines, blank lines, then the header.
    TextLines again(text);
    while (again.next(&line)) {
        if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t") == std::string::npos) continue;
        if (line.find_first_not_of(" \t") == line.find('x')) return *format = PatternFormat::Rle, true;
        // The line is quoted as far as the message shows it.
        if (!whole && !again.ended && line.size() <= QUOTED_FILE_TEXT) return *known = false, true;
        *error = "line " + std::to_string(again.number) + ": " + quote_text(line, QUOTED_FILE_TEXT) +
                 " is neither an RLE header 'x = W, y = H, rule = R' nor the start of another pattern "
                 "format; " +
                 READ_FORMATS;
        return false;
    }
    if (!whole) return *known = false, true;
    *format = PatternFormat::Rle;  // comments alone: the RLE reader says there is no header
    return true;
}

}  // namespace

bool read_pattern_file(const std::string& text, PatternFile* file, std::string* error, int32_t largest_grid) {
    PatternFormat format = PatternFormat::Rle;
    bool known = false;
    if (!detect(text, true, &format, &known, error)) return false;
    switch (format) {
        case PatternFormat::Rle:
            return read_rle_file(text, file, error);
        case PatternFormat::Macrocell:
            return read_macrocell_file(text, file, error, largest_grid);
        default:
            file->format = format;
            return read_life_text_file(text, file, error);
    }
}

bool read_pattern_head(const std::string& text, int32_t largest_grid, PatternFile* file, PatternHead* head,
                       std::string* error) {
    *file = PatternFile();
    *head = PatternHead();
    bool known = false;
    if (!detect(text, false, &file->format, &known, error)) return false;
    if (!known) return true;
    switch (file->format) {
        case PatternFormat::Rle: {
            bool found = false;
            if (!read_rle_head(text, false, file, &found, error)) return false;
            head->rule_known = head->box_known = head->settled = found;
            return true;
        }
        case PatternFormat::Plaintext:
            head->rule_known = head->settled = true;
            return true;
        case PatternFormat::Macrocell: {
            int64_t count = 0;
            return count_macrocell_nodes(text, false, largest_grid, &count, error);
        }
        default:
            head->settled = true;
            return true;
    }
}

bool scan_pattern_cells(const std::string& text, const PatternFile& file, LiveRunVisitor visit, void* context,
                        std::string* error) {
    switch (file.format) {
        case PatternFormat::Rle:
            return scan_rle_body(text, file, visit, context, error);
        case PatternFormat::Macrocell:
            return scan_macrocell(text, file, visit, context, error);
        default:
            return scan_life_text(text, file, visit, context, error);
    }
}

}  // namespace vexilant
