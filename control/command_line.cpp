// The command line: reading the option groups into app, and the integer, token and colour readers.
// SPDX-License-Identifier: MIT
#include "control/command_line.h"

#include <cstdio>
#include <cstring>

#include "core/app_state.h"
#include "engine/cell_picture.h"
#include "engine/grid_limits.h"
#include "engine/octant_store.h"

namespace {

// The -s value as the user typed it (the digits read, signs and prefix included), so a refusal can
// quote it rather than the odd size it was turned into. Empty until -s is read.
std::string typed_grid_size;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The white space strtol skips in the C locale.
bool is_c_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Value of c as a digit of base 8, 10 or 16, or -1 when it is none in that base.
int digit_value(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

}  // namespace

// Written out rather than calling strtol: the options were defined where long is 32 bits, so an
// out-of-range number saturates at the 32-bit limits here too, and newer C libraries' "0b" binary
// prefix must not change what a command line means.
int32_t read_integer_value(const char** cursor) {
    const char* p = *cursor;
    while (is_c_space(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2], 16) >= 0) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    if (digit_value(*p, base) < 0) return 0;  // no digits: the cursor stays where it was

    // The magnitude is held in 64 bits and stops growing past 2^31, so it cannot overflow.
    constexpr int64_t limit = int64_t{1} << 31;
    int64_t magnitude = 0;
    for (int digit; (digit = digit_value(*p, base)) >= 0; ++p) {
        if (magnitude <= limit) magnitude = magnitude * base + digit;
    }
    *cursor = p;
    if (negative) return magnitude >= limit ? INT32_MIN : static_cast<int32_t>(-magnitude);
    return magnitude >= limit ? INT32_MAX : static_cast<int32_t>(magnitude);
}

// Bytes are compared unsigned, so text in any 8-bit code page belongs to the token.
void read_token_value(const char** cursor, char* out, int capacity) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    while (*p >= 1 && *p <= 32) ++p;
    int stored = 0;
    for (; *p > 32; ++p) {
        if (stored < capacity - 1) out[stored++] = static_cast<char>(*p);
    }
    if (capacity > 0) out[stored] = '\0';
    *cursor = reinterpret_cast<const char*>(p);
}

std::string read_token_string(const char** cursor) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    while (*p >= 1 && *p <= 32) ++p;
    const unsigned char* start = p;
    while (*p > 32) ++p;
    *cursor = reinterpret_cast<const char*>(p);
    return std::string(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
}

// All arithmetic is unsigned 32-bit, so long digit runs wrap instead of overflowing.
bool read_picture_option(char letter, const char** cursor) {
    switch (letter) {
        case 's': {
            const char* start = *cursor;
            while (is_c_space(*start)) ++start;
            app.opt_grid_size = read_integer_value(cursor) | 1;
            typed_grid_size.assign(start, *cursor > start ? static_cast<size_t>(*cursor - start) : 0);
            return true;
        }
        case 'r':
            read_token_value(cursor, app.rule_text, sizeof app.rule_text);
            return true;
        case 'm':
            app.opt_mirror = true;
            return true;
        case '0':
            app.color0 = parse_color_value(cursor);
            return true;
        case '1':
            app.color1 = parse_color_value(cursor);
            return true;
        case 'i': {
            RgbValue held = app.color0;
            app.color0 = app.color1;
            app.color1 = held;
            return true;
        }
        default:
            return false;
    }
}

std::string refuse_typed_grid_size() {
    const int32_t size = app.opt_grid_size;
    if (usable_grid_size(size)) return {};
    char why[120];
    if (size < 1)
        std::snprintf(why, sizeof why, "too small: the grid needs at least one cell (-s 1 to -s %d).",
                      static_cast<int>(MAX_GRID_SIZE));
    else if (size > MAX_GRID_SIZE)
        std::snprintf(why, sizeof why, "too large: the largest grid is %d cells wide.", static_cast<int>(MAX_GRID_SIZE));
    else
        std::snprintf(why, sizeof why, "even: the grid needs a centre cell.");
    const std::string shown = typed_grid_size.empty() ? std::to_string(size) : "\"" + typed_grid_size + "\"";
    return "The grid size " + shown + " is " + why;
}

CommandLineResult parse_command_line(const char* text) {
    const CommandLineResult go_on = {true, false, 0};
    typed_grid_size.clear();
    const char* p = text;
    if (*p == '\0') return go_on;

    for (;;) {
        // Start of a group: blanks, then a "-", or reading ends.
        while (is_blank(*p)) ++p;
        if (*p != '-') return go_on;
        ++p;
        std::puts(p);
        if (*p == '\0') return go_on;
        if (is_blank(*p)) continue;  // a lone "-"

        // The letters of one group, each possibly followed directly by its value.
        for (;;) {
            char letter = *p++;
            if (!read_picture_option(letter, &p)) {
                switch (letter) {
                    case '2':
                        app.fill_color = parse_color_value(&p);
                        break;
                    case '3':
                        app.fill_color2 = parse_color_value(&p);
                        break;
                    case 'p':
                        app.opt_sleep_ms = read_integer_value(&p);
                        break;
                    case 'f':
                        app.opt_fullscreen = true;
                        break;
                    default:
                        return {false, true, letter == 'h' ? 0 : 1};
                }
            }
            if (*p == '\0') return go_on;
            if (is_blank(*p)) break;
        }
    }
}

std::string command_tail(int argc, char** argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    return tail;
}
