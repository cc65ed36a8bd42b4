// Colours as the command lines write them.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace vexilant {

// One colour at *cursor, after blanks: "#" or "0x" hex (1, 2 or 3 digits expanded: "#8" and "#80"
// are greys, "#4cf" is "#44ccff"), decimal, or "-" decimal taken as a COLORREF (0x00BBGGRR). The
// result is an RgbValue; *cursor is left on the first character not consumed.
uint32_t parse_color_value(const char** cursor);

}  // namespace vexilant
