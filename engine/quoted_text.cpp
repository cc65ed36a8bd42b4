// Quoting outside text for messages: escapes, valid UTF-8 kept, long texts cut.
// SPDX-License-Identifier: MIT
#include "quoted_text.h"

#include <cstdio>

namespace vexilant {

namespace {

// The length of the valid UTF-8 character starting at text[at], or 0 when the bytes there are not
// one (a stray continuation byte, a sequence cut short, an overlong or surrogate form).
size_t utf8_length(const std::string& text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[at + i]);
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

}  // namespace

std::string quote_text(const std::string& text, size_t limit) {
    std::string quoted = "'";
    size_t at = 0;
    while (at < text.size()) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        const size_t length = byte < 0x80 ? 1 : utf8_length(text, at);
        if (at + (length == 0 ? 1 : length) > limit) return quoted + "...'";
        const bool c1_control =
            length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
        if (byte < 32 || byte == 127 || length == 0 || c1_control) {
            for (size_t i = 0; i < (c1_control ? 2 : 1); ++i) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[at]));
                quoted += hex;
                ++at;
            }
        } else {
            quoted.append(text, at, length);
            at += length;
        }
    }
    return quoted + "'";
}

std::string shown_name(const std::string& name) {
    std::string quoted = quote_text(name);
    if (quoted.size() == name.size() + 2 && quoted.compare(1, name.size(), name) == 0) return name;
    return quoted;
}

}  // namespace vexilant
