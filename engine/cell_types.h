// The plain types the engine's functions pass: octant buffers, rule tables and colours.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace vexilant {

using OctantBuffer = uint8_t*;  ///< one eighth of a grid's cells with ghost bytes, as the engine stores it
using RuleTable = uint8_t[16];  ///< entry s: next state for a 3x3 block of s live cells; 10..15 stay 0
using RgbValue = uint32_t;      ///< 0x00RRGGBB
using ColorRef = uint32_t;      ///< 0x00BBGGRR, as a Windows COLORREF and an RGBQUAD's byte order

}  // namespace vexilant
