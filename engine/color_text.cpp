// Colour text: hex, grey shorthands, decimal and COLORREF decimal.
// SPDX-License-Identifier: MIT
#include "color_text.h"

#include "cell_picture.h"

namespace vexilant {

namespace {

// Reads one colour from a null-terminated string in a single forward pass. The prefix picks hex or
// decimal, the first character that is no digit ends the number, and the cursor moves there. Text
// without digits yields 0 and reports no error.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

uint32_t parse_color_value(const char** cursor) {
    const char* p = *cursor;
    while (*p == ' ' || *p == '\t') ++p;

    bool hex = false;
    if (*p == '#') {
        hex = true;
        p += 1;
    } else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        hex = true;
        p += 2;
    }

    uint32_t value = 0;
    if (hex) {
        int count = 0;
        for (int digit; (digit = hex_digit(*p)) >= 0; ++p, ++count) {
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        // Other lengths keep the value as read: six digits are a full colour, four or five are not
        // expanded, and beyond eight the leading digits shift out of the 32 bits.
        if (count == 1) {
            value *= 0x111111;  // d -> dddddd
        } else if (count == 2) {
            value *= 0x010101;  // dd -> dddddd
        } else if (count == 3) {
            uint32_t r = (value >> 8) & 0xF, g = (value >> 4) & 0xF, b = value & 0xF;
            value = (r * 0x11) << 16 | (g * 0x11) << 8 | (b * 0x11);
        }
        *cursor = p;
        return value;
    }

    bool colorref = false;
    if (*p == '-') {
        colorref = true;
        ++p;
    }
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<uint32_t>(*p - '0');
    *cursor = p;
    // "-255" has 255 in the low byte, red in a COLORREF, and so returns 0xFF0000.
    return colorref ? swap_red_blue(value) : value;
}

}  // namespace vexilant
